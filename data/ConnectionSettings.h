#pragma once
#include <string_view>

namespace data {

// The item database: the bare file name is looked up in the current folder.
inline constexpr std::string_view kItemConnectionString =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db1.mdb;Persist Security Info=False";

} // namespace data
