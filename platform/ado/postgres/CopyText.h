#pragma once
#include "ado/ValueSinks.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ado::postgres {

// One row of COPY's text format, "a\tb\\tc\t\\N\n": values apart by tabs, the row
// ended by a newline, \N a null, and a backslash before any other character an
// escape as COPY ... FROM reads it (\t, \n, \\, octal \123, hex \x41, ...). The
// values are the texts the server's text protocol gives.
class CopyTextRow {
public:
    explicit CopyTextRow(std::size_t columns) { values_.resize(columns); }

    // Splits `row`, which must stay as it is while the values are used. False when
    // it has another number of values than the columns, or no newline at its end.
    bool split(std::string_view row);

    // Each a view into the row or, where the value had escapes, into a buffer of its own.
    std::span<const RowText> values() const { return values_; }

private:
    std::vector<RowText> values_;
    std::string unescaped_;
};

} // namespace ado::postgres
