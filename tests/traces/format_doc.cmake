# SPDX-License-Identifier: GPL-3.0-or-later
# The trace format's page names every command the replay tool accepts, with the usage the tool
# gives: cmake -DRUNNER=trace_runner.cpp -DDOC=replay-format.md -P format_doc.cmake. Fails on a
# command of the tool's table whose usage the page does not show in backticks.
file(READ ${RUNNER} runner)
file(READ ${DOC} doc)
# A table cell's '|' is written '\|'.
string(REPLACE "\\|" "|" doc "${doc}")

string(REGEX MATCHALL "\\{\"[a-z0-9-]+\", \"[^\"]+\"," rows "${runner}")
list(LENGTH rows count)
if(count EQUAL 0)
    message(FATAL_ERROR "no command rows found in ${RUNNER}")
endif()
set(missing "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\\{\"[a-z0-9-]+\", \"([^\"]+)\",$" "\\1" usage "${row}")
    string(FIND "${doc}" "`${usage}`" at)
    if(at EQUAL -1)
        string(APPEND missing "  ${usage}\n")
    endif()
endforeach()
if(NOT missing STREQUAL "")
    message(FATAL_ERROR "${DOC} does not show the usage of:\n${missing}")
endif()
message(STATUS "${count} commands, each in ${DOC}")
