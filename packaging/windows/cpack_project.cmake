# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it stages each package (CPACK_PROJECT_CONFIG_FILE). Stripping
# quillom.exe writes the time of the strip into its PE header, so the ZIP and the MSI, each
# staged and stripped on its own, would hold two different quillom.exe. binutils takes that
# time from SOURCE_DATE_EPOCH when set: here the time the program was linked, unless the
# caller fixed one for a reproducible build.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS "${CPACK_QUILLOM_PROGRAM}")
    file(TIMESTAMP "${CPACK_QUILLOM_PROGRAM}" linked "%s" UTC)
    set(ENV{SOURCE_DATE_EPOCH} ${linked})
endif()
