#include "FreshBulkLoad.h"

#include "Memory.h"

#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "data/ItemQuery.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

#include <cstdlib>
#include <exception>
#include <iostream>

namespace bench {

int runFreshBulkLoad()
{
    try {
        const std::int64_t baseline = residentBytes();
        const char* given = std::getenv("ITEMLOAD_CONNECTION");
        if (!given)
            throw std::runtime_error("no connection string in ITEMLOAD_CONNECTION");
        ado::TADOConnection connection;
        connection.SetConnectionString(given);
        ado::TADOQuery query;
        query.SetConnection(&connection);
        query.SQL().Add(data::kItemQuery);
        query.Open();
        ds::TDataSetProvider provider;
        provider.SetDataSet(&query);
        ds::TClientDataSet cache;
        cache.SetData(provider.Data());
        // Its own peak, not the wait's ru_maxrss, which holds the peak of the bench that
        // started it: the kernel keeps that of the memory replaced at exec.
        std::cout << kFreshBulkLoadReport << ' ' << baseline << ' ' << peakResidentBytes() << ' ' << cache.CacheBytes() << ' ' << cache.RecordCount()
                  << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
        return 1;
    }
}

} // namespace bench
