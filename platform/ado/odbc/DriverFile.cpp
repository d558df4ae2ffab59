/*
 * Finds the driver library a connection would load by reading odbc.ini and odbcinst.ini through
 * the ODBC installer library, without connecting. A lookup may take two steps: the data source's
 * Driver entry first, then, unless that is already a path, the section it names in odbcinst.ini. A
 * missing entry is an empty string at each step, so callers test for empty.
 */
#include "DriverFile.h"

#include <odbcinst.h>

namespace ado::odbc {
namespace {

// Entries of the driver manager's configuration are short; a longer one reads as not set.
constexpr int kEntryRoom = 1024;

std::string iniEntry(std::string_view section, std::string_view key, const char* file)
{
    const std::string sectionText(section), keyText(key);
    char value[kEntryRoom] = {};
    const int length = SQLGetPrivateProfileString(sectionText.c_str(), keyText.c_str(), "", value, sizeof value, file);
    // A value cut to fit fills the buffer to 1023 characters, so that length is refused too: the
    // longest entry accepted has 1022.
    return length > 0 && length < kEntryRoom - 1 ? std::string(value, std::size_t(length)) : std::string();
}

std::string fileOfDriver(std::string_view driver)
{
    if (driver.find('/') != std::string_view::npos)
        return std::string(driver);
    // As the driver manager of a 64-bit program looks, its own entry first.
    const std::string wide = sizeof(void*) == 8 ? iniEntry(driver, "Driver64", "ODBCINST.INI") : std::string();
    return wide.empty() ? iniEntry(driver, "Driver", "ODBCINST.INI") : wide;
}

} // namespace

std::string driverFile(std::string_view driver, std::string_view dataSource)
{
    if (!driver.empty())
        return fileOfDriver(driver);
    const std::string viaSource = iniEntry(dataSource.empty() ? "DEFAULT" : dataSource, "Driver", "ODBC.INI");
    return viaSource.empty() ? std::string() : fileOfDriver(viaSource);
}

std::string dataSourceSetting(std::string_view dataSource, std::string_view key)
{
    return dataSource.empty() ? std::string() : iniEntry(dataSource, key, "ODBC.INI");
}

std::string dataSourceOf(const ConnectionString& settings)
{
    return ConnectionString::unbraced(settings.value("DSN").value_or(std::string()));
}

std::string driverFileOf(const ConnectionString& settings)
{
    return driverFile(ConnectionString::unbraced(settings.value("Driver").value_or(std::string())),
                      dataSourceOf(settings));
}

bool isLibrary(std::string_view file, std::string_view library)
{
    const std::size_t slash = file.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    // A prefix test, case-sensitive: "/usr/lib/psqlodbcw.so" is cut to "psqlodbcw.so" and matches
    // the library "psqlodbc".
    return name.substr(0, library.size()) == library;
}

} // namespace ado::odbc
