#pragma once
#include <string_view>

namespace ado {

// A PostgreSQL condition, true where the session's role may have the server read its
// process table (pg_read_file, as a superuser or a member of pg_read_server_files):
// the one way another session can tell a server process at work from a stopped one.
// to_regprocedure keeps the question from failing on a server without the function.
inline constexpr std::string_view kPostgresMayReadProcessTable
    = "coalesce(has_function_privilege(to_regprocedure('pg_read_file(text,bigint,bigint,boolean)'), 'execute'),"
      " false) and exists (select from pg_roles r where r.rolname = 'pg_read_server_files'"
      " and pg_has_role(r.oid, 'member'))";

} // namespace ado
