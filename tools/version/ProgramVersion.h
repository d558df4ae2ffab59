#pragma once
#include "BuildInfo.h"

#include <string>
#include <string_view>

namespace buildinfo {

// The text of `PROGRAM --version`: "PROGRAM (itemload) 0.1.0", then the commit where known.
inline std::string versionText(std::string_view program)
{
    std::string text = std::string(program) + " (itemload) " + std::string(kVersion) + "\n";
    if (!kCommit.empty())
        text += "commit " + std::string(kCommit) + "\n";
    return text;
}

// The version with the commit where known, as one word: "0.1.0" or "0.1.0-8af1896".
inline std::string versionWord()
{
    return kCommit.empty() ? std::string(kVersion) : std::string(kVersion) + "-" + std::string(kCommit);
}

} // namespace buildinfo
