# itemload is built for Linux with the GNU C library: the page pool grows and advises
# its mappings with mremap and MADV_HUGEPAGE, the generator renames with renameat2,
# and code pages are converted by glibc's iconv under glibc's names for them.
set(wanted "itemload builds on Linux with the GNU C library only (it uses mremap, MADV_HUGEPAGE, renameat2 "
           "and glibc's iconv code page names)")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    message(FATAL_ERROR ${wanted} "; this system is ${CMAKE_SYSTEM_NAME}.")
endif()

include(CheckSymbolExists)
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
set(CMAKE_REQUIRED_QUIET ON)
check_symbol_exists(__GLIBC__ features.h ITEMLOAD_HAVE_GLIBC)
check_symbol_exists(mremap sys/mman.h ITEMLOAD_HAVE_MREMAP)
check_symbol_exists(MADV_HUGEPAGE sys/mman.h ITEMLOAD_HAVE_MADV_HUGEPAGE)
check_symbol_exists(renameat2 stdio.h ITEMLOAD_HAVE_RENAMEAT2)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_QUIET)
if(NOT ITEMLOAD_HAVE_GLIBC)
    message(FATAL_ERROR ${wanted} "; this C library is not the GNU C library.")
endif()
foreach(feature mremap MADV_HUGEPAGE renameat2)
    string(TOUPPER ${feature} name)
    if(NOT ITEMLOAD_HAVE_${name})
        message(FATAL_ERROR ${wanted} "; this C library has no ${feature} (glibc 2.28 and newer have all of them).")
    endif()
endforeach()
