#include "ServerDialect.h"

#include "core/AsciiCase.h"

namespace ado::odbc {
namespace {

ServerFamily familyNamed(std::string_view name)
{
    if (core::sameTextAscii(name, "MySQL") || core::sameTextAscii(name, "MariaDB"))
        return ServerFamily::MySql;
    if (core::sameTextAscii(name, "PostgreSQL"))
        return ServerFamily::PostgreSql;
    return ServerFamily::Unknown;
}

} // namespace

ServerDialect::ServerDialect(std::string_view databaseProductName) : family_(familyNamed(databaseProductName)) {}

std::vector<std::string> ServerDialect::sessionSetup() const
{
    switch (family_) {
    case ServerFamily::MySql: return {"SET SESSION innodb_lock_wait_timeout = 2, lock_wait_timeout = 2"};
    case ServerFamily::PostgreSql: return {"SET lock_timeout = 1500"};
    case ServerFamily::Unknown: break;
    }
    return {};
}

std::string_view ServerDialect::warningsQuery() const
{
    return family_ == ServerFamily::MySql ? "SHOW WARNINGS" : "";
}

} // namespace ado::odbc
