/*
 * Builds the SQL that creates the item table, with identifiers quoted for the target server. The
 * constructor resolves column names and types, then grows two CREATE TABLE statements side by
 * side, one with the key and one without, and derives the ALTER TABLE that adds it later.
 */
#include "TableDefinition.h"

#include "core/AsciiCase.h"
#include "core/Quoted.h"
#include "data/ItemTable.h"

namespace gendb {
namespace {

// The leading space belongs to the suffix, so cutting it from "varchar(20) PRIMARY KEY" leaves
// exactly "varchar(20)".
constexpr std::string_view kKeySuffix = " PRIMARY KEY";

// The column's type as a generated table of `shape` declares it.
std::string defaultType(ItemShape shape, std::size_t column)
{
    const data::ItemColumn& declared = data::kItemTable[column];
    const bool itemMaster = shape == ItemShape::ItemMaster;
    std::string type = "varchar(";
    type.append(std::to_string(itemMaster ? declared.itemMasterWidth : declared.defaultWidth)).append(")");
    if (itemMaster && declared.itemMasterKey)
        type.append(kKeySuffix);
    return type;
}

std::string quotedName(std::string_view name, char quote)
{
    if (quote == '"')
        return core::doubleQuoted(name);
    // A quote inside the name is doubled: with a backtick, a`b becomes `a``b`.
    std::string text(1, quote);
    for (char c : name) {
        if (c == quote)
            text.push_back(quote);
        text.push_back(c);
    }
    text.push_back(quote);
    return text;
}

bool endsWithKey(std::string_view type)
{
    // The length is tested first because the unsigned subtraction would wrap for a shorter type.
    return type.size() >= kKeySuffix.size()
        && core::sameTextAscii(type.substr(type.size() - kKeySuffix.size()), kKeySuffix);
}

} // namespace

TableDefinition::TableDefinition(const TableOptions& options, char quote) : table(quotedName(options.tableName, quote))
{
    std::vector<std::string_view> names(options.columnNames.begin(), options.columnNames.end());
    // No names means all the standard columns; a shorter list is accepted too.
    if (names.empty())
        names.assign(kItemColumns.begin(), kItemColumns.end());
    if (names.size() > kItemColumns.size())
        throw GenDbError("the item table has at most " + std::to_string(kItemColumns.size()) + " columns, not "
                         + std::to_string(names.size()));
    if (!options.declaredTypes.empty() && options.declaredTypes.size() != names.size())
        throw GenDbError(std::to_string(options.declaredTypes.size()) + " column types given for "
                         + std::to_string(names.size()) + " columns");

    create = "CREATE TABLE " + table + " (";
    createWithoutKey = create;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Default types go by position, so a renamed column keeps the type of its place.
        const std::string declared
            = options.declaredTypes.empty() ? defaultType(options.shape, i) : options.declaredTypes[i];
        std::string_view type = declared;
        columns.push_back(quotedName(names[i], quote));
        const std::string_view separator = i == 0 ? "" : ", ";
        create.append(separator).append(columns.back());
        createWithoutKey.append(separator).append(columns.back());
        if (!type.empty())
            create.append(" ").append(type);
        // This must follow the append to create: the suffix is cut only from the view, so create
        // has the full type and createWithoutKey gets the shortened one.
        if (endsWithKey(type) && addKey.empty()) {
            type.remove_suffix(kKeySuffix.size());
            addKey = "ALTER TABLE " + table + " ADD PRIMARY KEY (" + columns.back() + ")";
        }
        if (!type.empty())
            createWithoutKey.append(" ").append(type);
    }
    create.append(")");
    createWithoutKey.append(")");
}

// The names carry the constructor's quotes and follow the order in which the writers append a
// row's values.
std::string TableDefinition::columnList() const
{
    std::string list = "(";
    for (std::size_t i = 0; i < columns.size(); ++i)
        list.append(i == 0 ? "" : ", ").append(columns[i]);
    return list + ")";
}

} // namespace gendb
