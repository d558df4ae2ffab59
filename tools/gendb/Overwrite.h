#pragma once

namespace gendb {

// Whether writing a database may replace a file that is already there.
enum class Overwrite { No, Yes };

} // namespace gendb
