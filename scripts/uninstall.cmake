# SPDX-License-Identifier: MIT
# Removes what the last "cmake --install" of this build folder put in place,
# file by file from its manifest, and nothing else but the program's own
# folders (share/doc/trawler) that this leaves empty.
if(NOT EXISTS install_manifest.txt)
    message(FATAL_ERROR "No install_manifest.txt here: nothing was installed from this build folder.")
endif()
file(STRINGS install_manifest.txt files)
foreach(file IN LISTS files)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    endif()
endforeach()
# Folders named for the program are its own; shared ones (bin, share/man)
# stay, empty or not.
foreach(file IN LISTS files)
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(name "${folder}" NAME)
    if(name STREQUAL "trawler" AND IS_DIRECTORY "${folder}")
        file(GLOB left "${folder}/*")
        if(NOT left)
            message(STATUS "Removing ${folder}")
            file(REMOVE_RECURSE "${folder}")
        endif()
    endif()
endforeach()
