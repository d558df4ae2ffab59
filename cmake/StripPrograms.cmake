# Run by CPack on the staged files before it packs them: strips the programs the
# way Debian's own packages are stripped, dropping symbols that no one links
# against and the compiler's .comment and .note sections.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
if(NOT programs)
    message(FATAL_ERROR "StripPrograms.cmake: no programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program ${programs})
    execute_process(COMMAND ${CPACK_ITEMLOAD_STRIP} --remove-section=.comment --remove-section=.note
                            --strip-unneeded ${program}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "StripPrograms.cmake: cannot strip ${program}")
    endif()
endforeach()
