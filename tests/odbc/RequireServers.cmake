# Read by ctest after the discovered tests: every ODBC test needs both servers,
# a list that gtest_discover_tests cannot hand on as one property.
foreach(test IN LISTS odbc_tests_TESTS odbc_memory_tests_TESTS odbc_window_tests_TESTS odbc_tools_tests_TESTS)
    set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "mariadb_server;postgres_server")
endforeach()
