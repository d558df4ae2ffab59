/*
 * Finds the table a statement's text ends with by splitting the whole text into tokens and reading
 * the last few backwards. The split has to run from the start, because only what came before tells
 * whether a quote or a dash belongs to a string or a comment. Blanks and comments leave no token,
 * so tableTail() meets just the name, a dot and schema if given, and FROM. Tokens hold offsets,
 * which mean something only together with the same text.
 */
#include "SqlTail.h"

#include "core/AsciiCase.h"

#include <vector>

namespace ado {
namespace {

enum class Kind { Word, QuotedName, Literal, Symbol };

struct Token {
    Kind kind;
    std::size_t begin;
    std::size_t end;
};

// Takes an unsigned char because a plain char may be signed, and then no byte would compare as
// 0x80 or more. Those bytes count as part of a word, which keeps a UTF-8 name in one token.
bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || c >= 0x80;
}

// The end of a quoted run opened at `at` by `open` and closed by `close`, where a
// doubled closing character stands for one (except in brackets); the text's end when unclosed.
std::size_t quotedEnd(std::string_view sql, std::size_t at, char close, bool doubles)
{
    for (std::size_t i = at + 1; i < sql.size(); ++i)
        if (sql[i] == close) {
            if (doubles && i + 1 < sql.size() && sql[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    return sql.size();
}

// Each branch moves `i` forward, and an unclosed quote or block comment runs to the end of the
// text, so the loop ends on any input.
std::vector<Token> tokens(std::string_view sql)
{
    std::vector<Token> found;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t lineEnd = sql.find('\n', i);
            i = lineEnd == std::string_view::npos ? sql.size() : lineEnd + 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t close = sql.find("*/", i + 2);
            i = close == std::string_view::npos ? sql.size() : close + 2;
        } else if (c == '\'') {
            const std::size_t end = quotedEnd(sql, i, '\'', true);
            found.push_back({Kind::Literal, i, end});
            i = end;
        } else if (c == '"' || c == '`' || c == '[') {
            const std::size_t end = quotedEnd(sql, i, c == '[' ? ']' : c, c != '[');
            found.push_back({Kind::QuotedName, i, end});
            i = end;
        } else if (isWordByte(static_cast<unsigned char>(c))) {
            std::size_t end = i + 1;
            while (end < sql.size() && isWordByte(static_cast<unsigned char>(sql[end])))
                ++end;
            found.push_back({Kind::Word, i, end});
            i = end;
        } else {
            found.push_back({Kind::Symbol, i, i + 1});
            ++i;
        }
    }
    return found;
}

// A name as SQLite reads it: a word as it stands, a quoted one without its quotes.
std::optional<std::string> nameOf(std::string_view sql, const Token& token)
{
    const std::string_view text = sql.substr(token.begin, token.end - token.begin);
    if (token.kind == Kind::Word)
        return std::string(text);
    if (token.kind != Kind::QuotedName || text.size() < 2)
        return std::nullopt;
    const char close = text.front() == '[' ? ']' : text.front();
    if (text.back() != close)
        return std::nullopt; // unclosed
    std::string name;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        name.push_back(text[i]);
        // In "a""b" the first inner quote is kept and the second skipped, giving a"b. Brackets
        // have no doubling, so nothing is skipped there.
        if (text[i] == close && close != ']')
            ++i; // the doubled quote stands for one
    }
    return name;
}

bool isSymbol(std::string_view sql, const Token& token, char symbol)
{
    return token.kind == Kind::Symbol && sql[token.begin] == symbol;
}

} // namespace

// For `SELECT * FROM main.[a b];` the semicolon is dropped, `[a b]` gives the table, the dot leads
// to the schema `main`, and the token before that is FROM. An alias or a list, as in `FROM a x` or
// `FROM a, b`, yields nothing, since the token before the last name is not FROM.
std::optional<TableTail> tableTail(std::string_view sql)
{
    std::vector<Token> found = tokens(sql);
    while (!found.empty() && isSymbol(sql, found.back(), ';'))
        found.pop_back();
    std::size_t n = found.size();
    // A name and FROM are the least there can be; this also keeps found[n - 1] within bounds after
    // the name is taken off.
    if (n < 2)
        return std::nullopt;
    TableTail tail;
    const std::optional<std::string> table = nameOf(sql, found[n - 1]);
    if (!table)
        return std::nullopt;
    tail.table = *table;
    tail.tableQuoted = found[n - 1].kind == Kind::QuotedName;
    tail.end = found[n - 1].end;
    --n;
    if (isSymbol(sql, found[n - 1], '.')) {
        // Here n still counts the dot, so 3 means a schema and one token before it, which the FROM
        // check below reads after n drops by 2.
        if (n < 3)
            return std::nullopt;
        const std::optional<std::string> schema = nameOf(sql, found[n - 2]);
        if (!schema)
            return std::nullopt;
        tail.schema = *schema;
        tail.schemaQuoted = found[n - 2].kind == Kind::QuotedName;
        n -= 2;
    }
    const Token& from = found[n - 1];
    // The kind is checked too, because a quoted "from" is a name and not the keyword.
    if (from.kind != Kind::Word || !core::sameTextAscii(sql.substr(from.begin, from.end - from.begin), "from"))
        return std::nullopt;
    return tail;
}

} // namespace ado
