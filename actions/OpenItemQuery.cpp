/*
 * Binds a fresh query to the window's connection, replaces its SQL with the item query and opens
 * it last, since Open runs what was set before.
 */
#include "OpenItemQuery.h"

#include "ado/ADOQuery.h"
#include "data/ItemQuery.h"

namespace actions {

std::unique_ptr<ado::TADOQuery> openItemQuery(const ItemWindow& window)
{
    std::unique_ptr<ado::TADOQuery> query(new ado::TADOQuery(&window.owner));
    query->SetConnection(&window.connection);
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(data::kItemQuery);
    query->Open();
    return query;
}

} // namespace actions
