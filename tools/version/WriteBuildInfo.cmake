# cmake -P: writes BuildInfo.h from BuildInfo.h.in with the commit the source is at now.
# configure_file touches the header only when its text changes, so a build after no new
# commit compiles nothing again. A source without .git of its own (a tarball, even one
# unpacked inside another repository) gets the version alone.
#   SOURCE_DIR  the source tree          GIT         git, or empty where it is missing
#   VERSION     the project's version    BUILD_TYPE  CMAKE_BUILD_TYPE
#   INPUT       BuildInfo.h.in           OUTPUT      the header to write
set(ITEMLOAD_GIT_COMMIT "")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
    # No optional locks: a build never takes the index's lock from a git command the user runs.
    execute_process(COMMAND "${GIT}" --no-optional-locks describe --always --dirty --abbrev=12
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    RESULT_VARIABLE failed
                    OUTPUT_VARIABLE ITEMLOAD_GIT_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed)
        set(ITEMLOAD_GIT_COMMIT "")
    endif()
endif()
set(ITEMLOAD_VERSION "${VERSION}")
set(ITEMLOAD_BUILD_TYPE "${BUILD_TYPE}")
configure_file("${INPUT}" "${OUTPUT}" @ONLY)
