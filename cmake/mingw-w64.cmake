# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
# With QUILLOM_SDL_WINDOWS set to an SDL2 for mingw-w64 (scripts/sdl-windows builds one) the
# Windows host is built, and with QUILLOM_QT_WINDOWS set to a Qt 6 for mingw-w64
# (scripts/qt-windows builds one) the window and the program too; Qt's host tools (moc, rcc,
# uic) come from the build machine's own Qt of the same version.
# The executables link the C++ runtime (libstdc++, libgcc, winpthread) as DLLs, as Qt's do, so
# one process has one runtime; the build copies those DLLs beside them (cmake/windows-runtime).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLOM_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex work on GCC 12, which the win32 model
# lacks.
set(CMAKE_C_COMPILER ${QUILLOM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLOM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLOM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLOM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Qt and the SDL2 for Windows, searched like the compiler's own libraries; the checks CMake
# compiles on the way see the same.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLOM_QT_WINDOWS QUILLOM_SDL_WINDOWS)
if(QUILLOM_SDL_WINDOWS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QUILLOM_SDL_WINDOWS})
endif()
if(QUILLOM_QT_WINDOWS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QUILLOM_QT_WINDOWS})
    set(QT_HOST_PATH /usr)
    file(GLOB QT_HOST_PATH_CMAKE_DIR LIST_DIRECTORIES true /usr/lib/*-linux-gnu/cmake)
endif()
