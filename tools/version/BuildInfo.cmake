# add_build_info_library(NAME): an interface library whose users include ProgramVersion.h
# and BuildInfo.h, the version and the commit of PROJECT_SOURCE_DIR. The header is written
# at configure time and again at every build, where it changes only with the commit.
set(ITEMLOAD_VERSION_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
find_package(Git QUIET)

function(add_build_info_library name)
    set(header_dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
    set(write_header
        ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DGIT=${GIT_EXECUTABLE} -DVERSION=${PROJECT_VERSION}
        -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DINPUT=${ITEMLOAD_VERSION_SOURCE_DIR}/BuildInfo.h.in
        -DOUTPUT=${header_dir}/BuildInfo.h -P ${ITEMLOAD_VERSION_SOURCE_DIR}/WriteBuildInfo.cmake)
    execute_process(COMMAND ${write_header} COMMAND_ERROR_IS_FATAL ANY)
    add_custom_target(${name}_header COMMAND ${write_header} BYPRODUCTS ${header_dir}/BuildInfo.h VERBATIM)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ITEMLOAD_VERSION_SOURCE_DIR} ${header_dir})
    # Followed by every target that links the library, which builds nothing itself.
    add_dependencies(${name} ${name}_header)
endfunction()
