/*
 * Gathers the status records ODBC keeps on a handle into UTF-8 records, with the leading component
 * tags taken off each message. The reading stops at the first record number that gives nothing.
 */
#include "Diagnostics.h"

#include "WideText.h"

#include <sqlucode.h>

namespace ado::odbc {

// Only leading tags go: "[a][b] No [x]" gives "No [x]". A message of tags alone gives an empty
// view, and an unclosed bracket stays. The result points into the argument.
std::string_view withoutComponentTags(std::string_view message)
{
    for (;;) {
        const std::size_t start = message.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return {};
        message.remove_prefix(start);
        if (message.front() != '[')
            return message;
        const std::size_t close = message.find(']');
        if (close == std::string_view::npos)
            return message;
        message.remove_prefix(close + 1);
    }
}

std::vector<Diagnostic> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<Diagnostic> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    std::u16string text(512, u'\0');
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, number, state, &nativeError, wide(text),
                                      SQLSMALLINT(text.size()), &length);
        // A message of 512 units or more is read again under the same number, and the larger
        // buffer serves the records after it.
        if (rc == SQL_SUCCESS_WITH_INFO && std::size_t(length) >= text.size()) {
            text.assign(std::size_t(length) + 1, u'\0');
            rc = SQLGetDiagRecW(handleType, handle, number, state, &nativeError, wide(text), SQLSMALLINT(text.size()),
                                &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        Diagnostic record;
        record.state = toUtf8(state, 5);
        record.nativeError = int(nativeError);
        const std::size_t shown = std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(length, 0)), text.size() - 1);
        const std::string message = toUtf8(wide(text), shown);
        record.message = std::string(withoutComponentTags(message));
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace ado::odbc
