# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows package as a player gets it: cpack makes the ZIP, which is unpacked into a fresh
# folder and must hold the program, the DLLs and plugins it loads and the licence texts, and
# nothing else; the program is then started from there in a fresh Wine prefix, where it must
# show its window with its texts drawn.
#   cmake -DCPACK=cpack -DBUILD_DIR=dir -DPACKAGE=name -DWORK=dir -DDRIVER=tests.exe
#         -DWINE_RUN=cmake/wine-run -P zip_test.cmake
cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} -G ZIP -B ${WORK}
    WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/${PACKAGE}.zip)
    message(FATAL_ERROR "cpack made no ${PACKAGE}.zip:\n${out}")
endif()

file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK}/${PACKAGE}.zip
    WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE status)
set(folder ${WORK}/unpacked/${PACKAGE})
if(NOT status EQUAL 0 OR NOT EXISTS ${folder}/quillom.exe)
    message(FATAL_ERROR "the package holds no ${PACKAGE}/quillom.exe")
endif()

# Everything outside licenses/ is named here; each of these must be there. LICENSE.txt is
# Quillom's own (GPL 3 or later).
set(wanted
    LICENSE.txt quillom.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll SDL2.dll
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
    platforms/qwindows.dll styles/qwindowsvistastyle.dll)
file(GLOB_RECURSE files RELATIVE ${folder} ${folder}/*)
set(failures "")
foreach(file IN LISTS files)
    if(NOT file MATCHES "^licenses/" AND NOT file IN_LIST wanted)
        string(APPEND failures "the package holds ${file}, which the program does not need\n")
    endif()
endforeach()
foreach(file IN LISTS wanted)
    if(NOT EXISTS ${folder}/${file})
        string(APPEND failures "the package lacks ${file}\n")
    endif()
endforeach()
foreach(licence licenses/Qt/LGPL-3.0-only.txt licenses/gcc-runtime/copyright
        licenses/mingw-w64/copyright licenses/SDL2/LICENSE.txt)
    if(NOT EXISTS ${folder}/${licence})
        string(APPEND failures "the package lacks the licence text ${licence}\n")
    endif()
endforeach()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()

# Started where it was unpacked, in a prefix that has seen nothing of the build.
set(ENV{QUILLOM_PROGRAM_FOLDER} "Z:${folder}")
set(ENV{QUILLOM_WINE_LOCALE} zh_CN.UTF-8)
execute_process(
    COMMAND ${WINE_RUN} ${WORK}/wineprefix ${DRIVER}
        --gtest_filter=WindowsProgram.ShowsItsWindowWithTheChineseTextsDrawn
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WORK}/wineprefix wineserver -k)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the unpacked program did not start as it should:\n${out}")
endif()
