#include "StreamingSetting.h"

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

bool setByEither(const ConnectionString& settings, std::string_view dataSource, std::string_view key)
{
    return settings.value(key).has_value() || !dataSourceSetting(dataSource, key).empty();
}

} // namespace

bool StreamingSetting::isPostgresDriver(std::string_view file)
{
    const std::string_view name = file.substr(file.rfind('/') == std::string_view::npos ? 0 : file.rfind('/') + 1);
    return name.substr(0, std::string_view("psqlodbc").size()) == "psqlodbc";
}

std::string StreamingSetting::of(const ConnectionString& settings)
{
    const std::string dataSource = unbracedValue(settings, "DSN");
    if (!isPostgresDriver(driverFile(unbracedValue(settings, "Driver"), dataSource))
        || setByEither(settings, dataSource, kKey))
        return {};
    std::string text(kKey);
    text += "=1";
    if (!setByEither(settings, dataSource, kBlockKey))
        text.append(";").append(kBlockKey).append("=").append(std::to_string(kBlockRows));
    return text;
}

} // namespace ado::odbc
