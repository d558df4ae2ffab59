#pragma once
#include <string>
#include <string_view>

namespace app {

// The item database's connection string: the environment variable
// ITEMLOAD_CONNECTION when it is set and not empty, else ConnectionString in
// the [Connection] group of itemload.conf in the user's configuration folder
// ($XDG_CONFIG_HOME/itemload/, ~/.config/itemload/ without it), else `stored`.
// The file is read with QSettings' INI rules, where ';' starts a comment, so
// the value stands in double quotes. A file that cannot serve (not a regular
// file, unreadable, larger than 1 MiB, not in the INI form) is ignored with a
// one-line warning on stderr that names it and says why; nothing waits on it.
std::string itemConnectionString(std::string_view stored);

} // namespace app
