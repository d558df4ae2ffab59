#include "BulkLoad.h"

#include "OpenItemQuery.h"
#include "StatusTexts.h"

#include "ado/ADOQuery.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "ui/Application.h"
#include "ui/Edit.h"

#include <memory>

namespace actions {

void bulkLoad(const ItemWindow& window)
{
    // The provider is declared first so that on every way out the query goes first, then the provider.
    std::unique_ptr<ds::TDataSetProvider> provider;
    std::unique_ptr<ado::TADOQuery> query;

    query = openItemQuery(window);

    provider.reset(new ds::TDataSetProvider(&window.owner));
    provider->SetDataSet(query.get());

    window.status.SetText("");
    window.cache.SetData(provider->Data());
    window.status.SetText(completionText());
    window.application.ProcessMessages();
}

} // namespace actions
