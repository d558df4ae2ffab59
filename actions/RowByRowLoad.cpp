#include "RowByRowLoad.h"

#include "ControlsSuspension.h"
#include "OpenItemQuery.h"
#include "StatusTexts.h"

#include "ado/ADOQuery.h"
#include "data/ItemQuery.h"
#include "dataset/ClientDataSet.h"
#include "ui/Application.h"
#include "ui/Edit.h"

#include <memory>

namespace actions {

void rowByRowLoad(const ItemWindow& window)
{
    ds::TClientDataSet& cache = window.cache;
    // Declared before the query so that, on every way out, the query is
    // released first and the display updates are resumed after it.
    ControlsSuspension suspension(cache);

    std::unique_ptr<ado::TADOQuery> query = openItemQuery(window);

    cache.EmptyDataSet();
    window.status.SetText("");
    suspension.suspend();
    window.application.ProcessMessages();

    while (!query->Eof()) {
        cache.Append();
        // Unrolled, each search compares with its name's bytes as constants.
#pragma GCC unroll 16
        for (std::string_view column : data::kItemColumns)
            cache.FieldByName(column).SetValue(query->FieldByName(column).Value());
        cache.Post();
        query->Next();
    }

    query.reset();
    suspension.resume();
    window.status.SetText(completionText());
    window.application.ProcessMessages();
}

} // namespace actions
