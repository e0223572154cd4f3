# SPDX-License-Identifier: MIT
# Removes what the last "cmake --install" of this build folder put in place,
# file by file from its manifest, and nothing else.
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
