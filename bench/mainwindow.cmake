# SPDX-License-Identifier: GPL-3.0-or-later
# The live view's cost per tick on the offscreen platform. Has its own main for the QApplication.
if(TARGET quillom_mainwindow)
    add_executable(mainwindow_bench ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow_bench.cpp)
    set_target_properties(mainwindow_bench PROPERTIES AUTOMOC ON)
    target_link_libraries(mainwindow_bench
        PRIVATE quillom_mainwindow quillom_host_sim benchmark::benchmark)
endif()
