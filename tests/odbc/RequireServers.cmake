# Read by ctest after the discovered tests: every ODBC test needs both servers but
# those over a database file of the SQLite3 driver (named .../SQLite, or in a suite
# named ...SQLite...), a list that gtest_discover_tests cannot hand on as one property.
foreach(test IN LISTS odbc_tests_TESTS odbc_memory_tests_TESTS odbc_window_tests_TESTS odbc_tools_tests_TESTS)
    if(NOT test MATCHES "/SQLite$|SQLite[A-Za-z]*\\.")
        set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "mariadb_server;postgres_server")
    endif()
endforeach()
