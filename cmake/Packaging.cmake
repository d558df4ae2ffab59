# The Debian package of the three programs: `cpack -G DEB` in a build folder, or
# scripts/package.sh. Its dependencies come from the programs' own libraries.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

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
# Stripped programs: debug information stays in the build folder.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The itemload authors <itemload@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plugins that no program links: Qt draws the window icon with its SVG image plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The buttons' captions are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")

include(CPack)
