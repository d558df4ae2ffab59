# Read by ctest after the discovered tests: every case runs over both servers.
foreach(test IN LISTS conformance_tests_TESTS)
    set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "mariadb_server;postgres_server")
endforeach()
