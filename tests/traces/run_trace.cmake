# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one golden trace: cmake -DREPLAY=quillom-replay -DTRACE=dir/NAME.trace -DOUT_DIR=dir
#   [-DEMULATOR=program|argument...] -P run_trace.cmake. Compares the standard output with
# NAME.expected byte for byte, and the exit status with 0, or with 2 and the line of NAME.stderr
# when that file exists. EMULATOR runs the tool (Wine, for the Windows build).
get_filename_component(dir ${TRACE} DIRECTORY)
get_filename_component(name ${TRACE} NAME_WE)
string(REPLACE "|" ";" emulator "${EMULATOR}")

execute_process(COMMAND ${emulator} ${REPLAY} ${TRACE}
    OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ ${dir}/${name}.expected expected)

set(failures "")
if(EXISTS ${dir}/${name}.stderr)
    file(READ ${dir}/${name}.stderr wanted_error)
    if(NOT status STREQUAL "2")
        string(APPEND failures "exit status ${status}, expected 2\n")
    endif()
    # Qt may write its own notes to standard error; the tool's line must be there, whole.
    string(FIND "\n${errors}" "\n${wanted_error}" at)
    if(at EQUAL -1)
        string(APPEND failures "standard error lacks: ${wanted_error}")
    endif()
elseif(NOT status STREQUAL "0")
    string(APPEND failures "exit status ${status}, expected 0\n")
endif()

if(NOT "${actual}" STREQUAL "${expected}")
    set(actual_file ${OUT_DIR}/${name}.actual)
    file(WRITE ${actual_file} "${actual}")
    execute_process(COMMAND diff -u ${dir}/${name}.expected ${actual_file} OUTPUT_VARIABLE diff)
    string(APPEND failures "standard output differs from ${name}.expected:\n${diff}")
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "trace ${name}:\n${failures}\nstandard error:\n${errors}")
endif()
