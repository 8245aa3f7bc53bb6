# SPDX-License-Identifier: GPL-3.0-or-later
# Makes Quillom's MSI installer from the folder cpack staged (cpack -G External runs this once
# the install rules have filled CPACK_TEMPORARY_DIRECTORY): every staged file goes in, in the
# folder it was staged in, so the installer holds what the ZIP holds, and a DLL the install
# rules gain is in both without being named again here. wixl (Debian's wixl, from msitools)
# builds the MSI from quillom.wxs.in.
cmake_policy(SET CMP0057 NEW)

find_program(wixl wixl)
if(NOT wixl)
    message(FATAL_ERROR "wixl not found: the MSI installer is made with Debian's wixl "
        "(apt-get install wixl, or scripts/install-deps as root)")
endif()

# With CPACK_INCLUDE_TOPLEVEL_DIRECTORY the files sit one folder down, as in the ZIP; the
# folder that holds quillom.exe is the one the player gets.
set(stage ${CPACK_TEMPORARY_DIRECTORY})
if(NOT EXISTS ${stage}/quillom.exe AND EXISTS ${stage}/${CPACK_PACKAGE_FILE_NAME}/quillom.exe)
    set(stage ${stage}/${CPACK_PACKAGE_FILE_NAME})
endif()
if(NOT EXISTS ${stage}/quillom.exe)
    message(FATAL_ERROR "cpack staged no quillom.exe in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

# Ids wixl accepts (letters, digits, dots and underscores, at most 72), from the path alone so
# that a file keeps its id from one build to the next.
function(quillom_msi_id out kind path)
    string(SHA1 hash "${path}")
    string(SUBSTRING ${hash} 0 24 hash)
    set(${out} ${kind}_${hash} PARENT_SCOPE)
endfunction()

function(quillom_xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The <Directory> element of `folder` (relative to the stage, "" for the program's own) with
# everything under it, appended to `xml_var`; its components' ids appended to `refs_var`.
# Each folder has one component: its files, a value under the player's registry hive as the
# component's key (Windows Installer's rule for what it installs into a user's profile), and
# the folder's removal on uninstall. The installer removes a folder only once it is empty, so
# the program's folder stays while the player's TheSets.txt is in it.
function(quillom_msi_folder xml_var refs_var folder indent)
    set(xml "${${xml_var}}")
    set(refs "${${refs_var}}")
    if(folder STREQUAL "")
        set(dir_id INSTALLDIR)
        set(name Quillom)
        set(component ProgramFolder)
        set(path ${stage})
    else()
        quillom_msi_id(dir_id Dir "${folder}")
        quillom_msi_id(component Folder "${folder}")
        get_filename_component(name "${folder}" NAME)
        set(path ${stage}/${folder})
    endif()
    string(UUID guid NAMESPACE ${CPACK_QUILLOM_UPGRADE_CODE} NAME "folder:${folder}" TYPE SHA1
           UPPER)
    quillom_xml_escape(name "${name}")
    string(APPEND xml "${indent}<Directory Id=\"${dir_id}\" Name=\"${name}\">\n")
    string(APPEND xml "${indent}  <Component Id=\"${component}\" Guid=\"${guid}\">\n")

    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${path} ${path}/*)
    list(SORT entries)
    set(subfolders "")
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY ${path}/${entry})
            list(APPEND subfolders ${entry})
            continue()
        endif()
        if(folder STREQUAL "")
            set(relative ${entry})
        else()
            set(relative ${folder}/${entry})
        endif()
        # The program keeps a fixed id: the shortcut names it.
        if(relative STREQUAL "quillom.exe")
            set(file_id QuillomExe)
        else()
            quillom_msi_id(file_id File "${relative}")
        endif()
        quillom_xml_escape(entry_xml "${entry}")
        # wixl takes sources relative to the folder it runs in (the wxs file's).
        file(RELATIVE_PATH source ${CPACK_TOPLEVEL_DIRECTORY} ${path}/${entry})
        quillom_xml_escape(source_xml "${source}")
        string(APPEND xml "${indent}    <File Id=\"${file_id}\" Name=\"${entry_xml}\" "
            "Source=\"${source_xml}\"/>\n")
    endforeach()
    string(APPEND xml "${indent}    <RegistryValue Root=\"HKCU\" Key=\"Software\\Quillom\\Installer\" "
        "Name=\"${component}\" Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n")
    string(APPEND xml "${indent}    <RemoveFolder Id=\"Remove${component}\" On=\"uninstall\"/>\n")
    string(APPEND xml "${indent}  </Component>\n")
    string(APPEND refs "      <ComponentRef Id=\"${component}\"/>\n")

    foreach(subfolder IN LISTS subfolders)
        if(folder STREQUAL "")
            set(relative ${subfolder})
        else()
            set(relative ${folder}/${subfolder})
        endif()
        quillom_msi_folder(xml refs "${relative}" "${indent}  ")
    endforeach()
    string(APPEND xml "${indent}</Directory>\n")
    set(${xml_var} "${xml}" PARENT_SCOPE)
    set(${refs_var} "${refs}" PARENT_SCOPE)
endfunction()

set(QUILLOM_MSI_FOLDERS "")
set(QUILLOM_MSI_COMPONENT_REFS "")
quillom_msi_folder(QUILLOM_MSI_FOLDERS QUILLOM_MSI_COMPONENT_REFS "" "          ")
string(REGEX REPLACE "\n$" "" QUILLOM_MSI_FOLDERS "${QUILLOM_MSI_FOLDERS}")
string(REGEX REPLACE "\n$" "" QUILLOM_MSI_COMPONENT_REFS "${QUILLOM_MSI_COMPONENT_REFS}")

set(QUILLOM_VERSION ${CPACK_PACKAGE_VERSION})
set(QUILLOM_MSI_VERSION ${CPACK_QUILLOM_MSI_VERSION})
set(QUILLOM_UPGRADE_CODE ${CPACK_QUILLOM_UPGRADE_CODE})
file(COPY_FILE ${CPACK_QUILLOM_ICON} ${CPACK_TOPLEVEL_DIRECTORY}/quillom.ico)
string(UUID QUILLOM_PRODUCT_CODE NAMESPACE ${CPACK_QUILLOM_UPGRADE_CODE}
       NAME "product:${QUILLOM_MSI_VERSION}" TYPE SHA1 UPPER)
string(UUID QUILLOM_SHORTCUT_GUID NAMESPACE ${CPACK_QUILLOM_UPGRADE_CODE} NAME "shortcut"
       TYPE SHA1 UPPER)
set(wxs ${CPACK_TOPLEVEL_DIRECTORY}/quillom.wxs)
configure_file(${CPACK_QUILLOM_WXS} ${wxs} @ONLY)

set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
execute_process(COMMAND ${wixl} --arch x64 --output ${msi} ${wxs}
    WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wixl could not make ${CPACK_PACKAGE_FILE_NAME}.msi from ${wxs}:\n${out}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
