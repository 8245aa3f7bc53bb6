# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer as a player uses it, in a fresh Wine prefix with the Chinese code page:
# cpack makes the ZIP and the MSI; msiexec installs the MSI for the prefix's ordinary user,
# who must find exactly the ZIP's files under their own LocalAppData\Programs\Quillom, a
# Quillom shortcut in their Programs menu that starts the installed quillom.exe, and an entry
# to uninstall it. The program is started from the shortcut's target. Uninstalling removes the
# program and the shortcut but keeps the player's profile, byte for byte; an earlier version
# is replaced in place, and installing it over a later one is refused.
#   cmake -DCPACK=cpack -DBUILD_DIR=dir -DPACKAGE=name -DWORK=dir -DDRIVER=tests.exe
#         -DPROBE=windows_shell_probe.exe -DICON=quillom.ico -DWINE_RUN=cmake/wine-run
#         -P msi_test.cmake
cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/wineprefix)
set(ENV{QUILLOM_WINE_LOCALE} zh_CN.UTF-8)
# Without winemenubuilder: Wine would copy every shortcut the installer makes into this
# machine's own menus.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=;winemenubuilder.exe=d")

# Every program of the prefix ended, then the test failed.
function(fail message)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} wineserver -k)
    message(FATAL_ERROR "${message}")
endfunction()

# Runs a Windows program in the prefix; its exit status in `status_var`, its output in
# `out_var`.
function(wine status_var out_var)
    execute_process(COMMAND ${WINE_RUN} ${prefix} ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${status_var} ${status} PARENT_SCOPE)
    set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

function(msiexec action msi)
    wine(status out msiexec ${action} Z:${msi} /qn)
    if(NOT status EQUAL 0)
        fail("msiexec ${action} ${msi} failed (status ${status}):\n${out}")
    endif()
endfunction()

# The products the prefix's uninstall list names Quillom, one `{product code}` each.
function(installed_quillom out_var)
    wine(status out uninstaller --list)
    string(REGEX MATCHALL "{[-0-9A-Fa-f]+}\\|\\|\\|Quillom" lines "${out}")
    list(TRANSFORM lines REPLACE "\\|\\|\\|Quillom" "")
    set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# A Windows path of the prefix as a path here.
function(unix_path out_var windows_path)
    wine(status out winepath -u "${windows_path}")
    string(STRIP "${out}" out)
    if(NOT status EQUAL 0 OR out STREQUAL "")
        fail("winepath found no path for ${windows_path}:\n${out}")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# What `folder` holds, besides `extra`, must be what `expected` holds, byte for byte; the
# differences are appended to `failures_var`.
function(compare_trees failures_var folder expected extra)
    set(failures "${${failures_var}}")
    file(GLOB_RECURSE have LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
    file(GLOB_RECURSE want LIST_DIRECTORIES false RELATIVE ${expected} ${expected}/*)
    list(APPEND want ${extra})
    foreach(file IN LISTS have)
        if(NOT file IN_LIST want)
            string(APPEND failures "installed, but not in the ZIP: ${file}\n")
        elseif(NOT file IN_LIST extra)
            file(SHA256 ${folder}/${file} have_hash)
            file(SHA256 ${expected}/${file} want_hash)
            if(NOT have_hash STREQUAL want_hash)
                string(APPEND failures "installed with other bytes than the ZIP's: ${file}\n")
            endif()
        endif()
    endforeach()
    foreach(file IN LISTS want)
        if(NOT file IN_LIST have)
            string(APPEND failures "in the ZIP, but not installed: ${file}\n")
        endif()
    endforeach()
    set(${failures_var} "${failures}" PARENT_SCOPE)
endfunction()

# The packages: the ZIP and the MSI from one staging, and the MSI once more as an earlier
# version would be, for the upgrade.
execute_process(COMMAND ${CPACK} -G "ZIP;External" -B ${WORK}
    WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(msi ${WORK}/${PACKAGE}.msi)
if(NOT status EQUAL 0 OR NOT EXISTS ${msi} OR NOT EXISTS ${WORK}/${PACKAGE}.zip)
    message(FATAL_ERROR "cpack made no ${PACKAGE}.zip and .msi:\n${out}")
endif()
execute_process(COMMAND ${CPACK} -G External -B ${WORK}/earlier
        -D CPACK_PACKAGE_VERSION=0.1 -D CPACK_QUILLOM_MSI_VERSION=0.1.0
        -D CPACK_PACKAGE_FILE_NAME=quillom-0.1-windows-x64
    WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(earlier ${WORK}/earlier/quillom-0.1-windows-x64.msi)
if(NOT status EQUAL 0 OR NOT EXISTS ${earlier})
    message(FATAL_ERROR "cpack made no MSI of an earlier version:\n${out}")
endif()
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK}/${PACKAGE}.zip
    WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE status)
set(zip_folder ${WORK}/unpacked/${PACKAGE})
if(NOT status EQUAL 0 OR NOT EXISTS ${zip_folder}/quillom.exe)
    message(FATAL_ERROR "the ZIP holds no ${PACKAGE}/quillom.exe")
endif()

# The player's folders, as the prefix's shell names them.
wine(status out ${PROBE} folders)
if(NOT out MATCHES "local_app_data=([^\n]+)\nprograms_menu=([^\n]+)\n")
    fail("the shell named no folders (status ${status}):\n${out}")
endif()
set(program_folder_windows "${CMAKE_MATCH_1}\\Programs\\Quillom")
set(shortcut_windows "${CMAKE_MATCH_2}\\Quillom.lnk")
unix_path(program_folder "${program_folder_windows}")
unix_path(shortcut "${shortcut_windows}")

# Installed: the ZIP's files, the shortcut, the entry.
msiexec(/i ${msi})
set(failures "")
compare_trees(failures ${program_folder} ${zip_folder} "")
installed_quillom(products)
list(LENGTH products count)
if(NOT count EQUAL 1)
    string(APPEND failures "the uninstall list has ${count} Quillom entries, not one: ${products}\n")
endif()
set(product "${products}")
if(NOT EXISTS ${shortcut})
    fail("${failures}no shortcut ${shortcut_windows}")
endif()
wine(status out ${PROBE} shortcut "${shortcut_windows}")
string(REGEX MATCH "target=([^\n]*)" ignored "${out}")
set(target "${CMAKE_MATCH_1}")
string(REGEX MATCH "workdir=([^\n]*)" ignored "${out}")
set(workdir "${CMAKE_MATCH_1}")
string(REGEX MATCH "icon=([^\n]*)" ignored "${out}")
set(icon "${CMAKE_MATCH_1}")
if(NOT target STREQUAL "${program_folder_windows}\\quillom.exe")
    string(APPEND failures "the shortcut starts \"${target}\", not the installed quillom.exe:\n${out}")
endif()
string(REGEX REPLACE "\\\\$" "" workdir "${workdir}")
if(NOT workdir STREQUAL program_folder_windows)
    string(APPEND failures "the shortcut starts in \"${workdir}\", not the program's folder\n")
endif()
# Its icon: the program's own, as the installer keeps it for the shortcut.
if(icon STREQUAL "")
    string(APPEND failures "the shortcut has no icon\n")
else()
    unix_path(icon_file "${icon}")
    file(SHA256 ${ICON} want_hash)
    set(have_hash none)
    if(EXISTS ${icon_file})
        file(SHA256 ${icon_file} have_hash)
    endif()
    if(NOT have_hash STREQUAL want_hash)
        string(APPEND failures "the shortcut's icon ${icon} is not quillom.ico\n")
    endif()
endif()
if(NOT failures STREQUAL "")
    fail("${failures}")
endif()

# Started from what the shortcut starts, in a prefix that has seen nothing of the build.
string(REGEX REPLACE "\\\\quillom\\.exe$" "" started_folder "${target}")
set(ENV{QUILLOM_PROGRAM_FOLDER} "${started_folder}")
wine(status out ${DRIVER} --gtest_filter=WindowsProgram.ShowsItsWindowWithTheChineseTextsDrawn)
unset(ENV{QUILLOM_PROGRAM_FOLDER})
execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} wineserver -k)
if(NOT status EQUAL 0)
    fail("the installed program did not start as it should:\n${out}")
endif()
# The driver keeps its screenshot beside the program; it is kept here instead, for a person
# to look at, so that the folder holds only what the installer and the player put there.
if(EXISTS ${program_folder}/window.bmp)
    file(RENAME ${program_folder}/window.bmp ${WORK}/window.bmp)
endif()

# The player's profile beside the program, with bytes a rewrite would not keep (CRLF line
# ends, Chinese in UTF-8, no final line end).
set(profile ${program_folder}/TheSets.txt)
file(WRITE ${profile} "1\r\n116\r\n游戏 副本\r\n0")
file(SHA256 ${profile} profile_hash)

# Uninstalled: nothing left but the profile.
msiexec(/x ${msi})
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${program_folder} ${program_folder}/*)
if(NOT left STREQUAL "TheSets.txt")
    string(APPEND failures "after the uninstall the program's folder holds: ${left}\n")
endif()
if(EXISTS ${profile})
    file(SHA256 ${profile} hash)
    if(NOT hash STREQUAL profile_hash)
        string(APPEND failures "the uninstall changed the player's TheSets.txt\n")
    endif()
else()
    string(APPEND failures "the uninstall removed the player's TheSets.txt\n")
endif()
if(EXISTS ${shortcut})
    string(APPEND failures "the uninstall left the shortcut ${shortcut_windows}\n")
endif()
installed_quillom(products)
if(NOT products STREQUAL "")
    string(APPEND failures "the uninstall list still names Quillom: ${products}\n")
endif()
if(NOT failures STREQUAL "")
    fail("${failures}")
endif()

# An earlier version, then this one over it: one entry, this version's files, the profile as
# the player left it. The earlier one over this is refused and changes nothing.
msiexec(/i ${earlier})
msiexec(/i ${msi})
installed_quillom(products)
if(NOT products STREQUAL product)
    string(APPEND failures
        "after the upgrade the uninstall list names ${products}, not this version's ${product}\n")
endif()
compare_trees(failures ${program_folder} ${zip_folder} TheSets.txt)
wine(status out msiexec /i Z:${earlier} /qn)
if(status EQUAL 0)
    string(APPEND failures "an earlier version installed over this one\n")
endif()
installed_quillom(products)
if(NOT products STREQUAL product)
    string(APPEND failures "after the refused downgrade the uninstall list names ${products}\n")
endif()
compare_trees(failures ${program_folder} ${zip_folder} TheSets.txt)
file(SHA256 ${profile} hash)
if(NOT hash STREQUAL profile_hash)
    string(APPEND failures "the upgrade changed the player's TheSets.txt\n")
endif()

# Without a profile the uninstall takes the folder itself.
file(REMOVE ${profile})
msiexec(/x ${msi})
if(EXISTS ${program_folder})
    file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${program_folder} ${program_folder}/*)
    string(APPEND failures "the uninstall left the program's folder, holding: ${left}\n")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} wineserver -k)
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()
