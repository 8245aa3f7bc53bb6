# SPDX-License-Identifier: GPL-3.0-or-later
# The Linux host against a private Xvfb and an SDL virtual pad: one pad read, one key press.
if(TARGET quillom_host_linux)
    find_package(SDL2 CONFIG REQUIRED)
    quillom_add_bench(host_linux_bench host_linux_bench.cpp)
    target_link_libraries(host_linux_bench PRIVATE quillom_host_linux quillom_testsupport SDL2::SDL2)
endif()
