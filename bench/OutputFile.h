#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace bench {

// Throws BenchError "cannot write <what> to '<file>': <why>" unless `file` can be written
// as a file is replaced in one step: its folder exists and can be written, and what is at
// `file`, where something is, may be replaced: a regular file that can be written, or a
// link of the user's own. A link of another user is refused (in a shared folder such as
// /tmp it may name a file of the user's). Checked before measuring, so that no run ends
// with its results unwritable.
void checkOutputFile(const std::filesystem::path& file, const std::string& what);

// Writes `bytes` into a new file beside `file`, which no one else can have made or linked,
// and moves it onto `file`, whole or not at all, after the checks of checkOutputFile. Never
// writes through a link: a link at `file` is replaced, and what it names left as it was.
// A file replaced keeps its permissions. Throws BenchError as checkOutputFile does.
void writeOutputFile(const std::filesystem::path& file, const std::string& what, std::string_view bytes);

} // namespace bench
