# SPDX-License-Identifier: GPL-3.0-or-later
# The DLLs the Windows executables load, copied beside them in the build (bin/), where the
# tests run them, and from there into the package beside quillom.exe: the compiler's C++
# runtime, SDL2, and with Qt its libraries and the plugins the program loads (the windows platform
# and the Windows style; the offscreen platform for the replay tool). Each copy is stripped of
# its symbol tables (Debian's runtime DLLs carry their debugging information), so the tests run
# the very files a player gets.
set(QUILLOM_WINDOWS_BIN ${CMAKE_BINARY_DIR}/bin)

# Copies `source` into `folder` (relative to bin/), stripped; adds the copy to `list`.
function(quillom_runtime_copy list source folder)
    get_filename_component(name ${source} NAME)
    cmake_path(APPEND QUILLOM_WINDOWS_BIN ${folder} ${name} OUTPUT_VARIABLE copy)
    cmake_path(NORMAL_PATH copy)
    add_custom_command(
        OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLOM_WINDOWS_BIN}/${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        COMMAND ${CMAKE_STRIP} --strip-unneeded ${copy}
        DEPENDS ${source}
        VERBATIM)
    set(${list} ${${list}} ${copy} PARENT_SCOPE)
endfunction()

# The file of an imported Qt target, of the one configuration Qt was built in.
function(quillom_imported_file out target)
    get_target_property(file ${target} IMPORTED_LOCATION_RELEASE)
    if(NOT file)
        get_target_property(file ${target} IMPORTED_LOCATION)
    endif()
    set(${out} ${file} PARENT_SCOPE)
endfunction()

# What the program needs (QUILLOM_PROGRAM_DLLS, with folders relative to bin/), and what only the
# tests and the replay tool need.
set(QUILLOM_PROGRAM_DLLS)
set(test_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    get_filename_component(path ${path} REALPATH)
    quillom_runtime_copy(QUILLOM_PROGRAM_DLLS ${path} .)
endforeach()

# SDL2, which reads the pads (scripts/sdl-windows).
find_package(SDL2 CONFIG QUIET)
if(TARGET SDL2::SDL2)
    quillom_imported_file(file SDL2::SDL2)
    quillom_runtime_copy(QUILLOM_PROGRAM_DLLS ${file} .)
endif()

if(TARGET Qt6::Widgets)
    foreach(lib Core Gui Widgets)
        quillom_imported_file(file Qt6::${lib})
        quillom_runtime_copy(QUILLOM_PROGRAM_DLLS ${file} .)
    endforeach()
    quillom_imported_file(file Qt6::QWindowsIntegrationPlugin)
    quillom_runtime_copy(QUILLOM_PROGRAM_DLLS ${file} platforms)
    quillom_imported_file(file Qt6::QWindowsVistaStylePlugin)
    quillom_runtime_copy(QUILLOM_PROGRAM_DLLS ${file} styles)
    quillom_imported_file(file Qt6::QOffscreenIntegrationPlugin)
    quillom_runtime_copy(test_dlls ${file} platforms)
    if(TARGET Qt6::Test)
        quillom_imported_file(file Qt6::Test)
        quillom_runtime_copy(test_dlls ${file} .)
    endif()
endif()

add_custom_target(quillom_windows_runtime ALL DEPENDS ${QUILLOM_PROGRAM_DLLS} ${test_dlls})
