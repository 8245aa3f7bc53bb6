# SPDX-License-Identifier: GPL-3.0-or-later
quillom_add_bench(engine_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine_bench.cpp)
target_link_libraries(engine_bench PRIVATE quillom_engine quillom_host_sim quillom_testsupport)
