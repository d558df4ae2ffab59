# The Debian package of the three programs: `cpack -G DEB` in a build folder, or
# scripts/package.sh, which also runs lintian on it. Its dependencies come from the
# programs' own libraries.

# A native package (its version has no Debian revision), so its Debian changelog is
# changelog.gz; the copyright file is in the machine-readable format.
set(debian_dir ${PROJECT_SOURCE_DIR}/cmake/debian)
file(STRINGS ${debian_dir}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^itemload \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog: the newest entry is '${newest}', the project's version "
                        "${PROJECT_VERSION}: add an entry for it")
endif()
find_program(GZIP gzip REQUIRED)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${debian_dir}/changelog ${changelog}
    COMMAND ${GZIP} -9nf ${changelog}
    DEPENDS ${debian_dir}/changelog
    VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz ${debian_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME itemload)
set(CPACK_PACKAGE_VENDOR "The itemload authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compares loading an item master table row by row and in one piece")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Item Load loads the item master table of a local database file into an\n"
       "in-memory table shown in a grid, row by row and in one data packet, and\n"
       "times both. itemload-gendb writes demo databases, itemload-bench measures\n"
       "both loads.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips its packages' programs, the compiler's .comment
# section too (cmake/StripPrograms.cmake): debug information stays in the build folder.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPrograms.cmake)
set(CPACK_ITEMLOAD_STRIP ${CMAKE_STRIP})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The itemload authors <itemload@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# Qt's SVG image plugin, which draws the window icon, is in libqt6svg6, which
# itemload-bench links: the computed dependencies hold it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The buttons' captions are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
# An ODBC connection string needs the driver of its database; unixODBC's own
# library (libodbc2) is among the computed dependencies.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-mariadb | odbc-postgresql | tdsodbc")

include(CPack)
