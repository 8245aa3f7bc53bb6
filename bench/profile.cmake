# SPDX-License-Identifier: GPL-3.0-or-later
# Loading and saving TheSets.txt on a temporary file.
quillom_add_bench(profile_bench profile_bench.cpp)
target_link_libraries(profile_bench PRIVATE quillom_profile)
