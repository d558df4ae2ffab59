/*
 * Reads a statement's rows as text by two routes, so that cases can check both: fieldRows walks
 * the open query, while packetRows hands its data through a provider to a client data set and
 * walks that. Both use the fixture's one query and leave it closed.
 */
#include "ConformanceFixture.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

namespace conformance {

std::string shown(const core::Variant& value)
{
    // The prefix keeps kinds apart that print alike: integer 1 gives "i:1", text "1" gives "t:1".
    // Both string kinds share "t:".
    switch (value.type()) {
    case core::VarType::Null: return "<null>";
    case core::VarType::UnicodeString:
    case core::VarType::AnsiString: return "t:" + value.toUnicode();
    case core::VarType::Integer: return "i:" + value.toUnicode();
    case core::VarType::Float: return "f:" + value.toUnicode();
    case core::VarType::Boolean: return "b:" + value.toUnicode();
    case core::VarType::DateTime: return "d:" + value.toUnicode();
    case core::VarType::Bytes: return "x:" + value.toUnicode();
    }
    return "?";
}

Values Conformance::fieldRows(std::string_view sql)
{
    open(sql);
    Values rows;
    for (; !query.Eof(); query.Next()) {
        rows.emplace_back();
        for (std::size_t i = 0; i < query.FieldCount(); ++i)
            rows.back().push_back(shown(query.Fields(i).Value()));
    }
    query.Close();
    return rows;
}

Values Conformance::packetRows(std::string_view sql)
{
    open(sql);
    ds::TDataSetProvider provider;
    provider.SetDataSet(&query);
    ds::TClientDataSet cache;
    cache.SetData(provider.Data());
    // Closed before the loop, so the rows below are read from the cache alone.
    query.Close();
    Values rows;
    for (cache.First(); !cache.Eof(); cache.Next()) {
        rows.emplace_back();
        for (std::size_t i = 0; i < cache.Fields().Count(); ++i)
            rows.back().push_back(shown(cache.Fields()[i].Value()));
    }
    return rows;
}

} // namespace conformance
