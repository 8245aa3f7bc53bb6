# The DLLs the Windows executables load, copied beside them in the build (bin/), where the
# tests run them, and installed beside quillom.exe: the compiler's C++ runtime, and with Qt its
# libraries and the plugins the program loads (the windows platform and the Windows style; the
# offscreen platform for the replay tool).
set(QUILLOM_WINDOWS_BIN ${CMAKE_BINARY_DIR}/bin)

set(QUILLOM_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    get_filename_component(path ${path} REALPATH)
    list(APPEND QUILLOM_RUNTIME_DLLS ${path})
endforeach()

set(copies COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLOM_WINDOWS_BIN}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUILLOM_RUNTIME_DLLS} ${QUILLOM_WINDOWS_BIN})

if(TARGET Qt6::Widgets)
    # The Qt libraries as the program and the tests link them.
    set(QUILLOM_QT_DLLS)
    foreach(lib Core Gui Widgets)
        list(APPEND QUILLOM_QT_DLLS $<TARGET_FILE:Qt6::${lib}>)
    endforeach()
    set(test_dlls)
    if(TARGET Qt6::Test)
        set(test_dlls $<TARGET_FILE:Qt6::Test>)
    endif()
    # Each plugin in the folder Qt looks for it in beside the executable.
    list(APPEND copies
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUILLOM_QT_DLLS} ${test_dlls}
                ${QUILLOM_WINDOWS_BIN}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLOM_WINDOWS_BIN}/platforms
                ${QUILLOM_WINDOWS_BIN}/styles
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
                $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
                $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${QUILLOM_WINDOWS_BIN}/platforms
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
                $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> ${QUILLOM_WINDOWS_BIN}/styles)
endif()

add_custom_target(quillom_windows_runtime ALL ${copies}
    COMMENT "Copying the runtime DLLs beside the Windows executables" VERBATIM)
