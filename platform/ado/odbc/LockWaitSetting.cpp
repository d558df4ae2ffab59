#include "LockWaitSetting.h"

#include "DriverFile.h"

namespace ado::odbc {
namespace {

std::string unbracedValue(const ConnectionString& settings, std::string_view key)
{
    std::string value = settings.value(key).value_or(std::string());
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace

bool LockWaitSetting::isSqliteDriver(std::string_view file)
{
    const std::string_view name = file.substr(file.rfind('/') == std::string_view::npos ? 0 : file.rfind('/') + 1);
    return name.substr(0, std::string_view("libsqlite3odbc").size()) == "libsqlite3odbc";
}

std::string LockWaitSetting::of(const ConnectionString& settings)
{
    if (settings.value(kKey))
        return {};
    const std::string dataSource = unbracedValue(settings, "DSN");
    if (!isSqliteDriver(driverFile(unbracedValue(settings, "Driver"), dataSource))
        || !dataSourceSetting(dataSource, kKey).empty())
        return {};
    return std::string(kKey) + "=" + std::to_string(kStatementWait.count() / 2);
}

} // namespace ado::odbc
