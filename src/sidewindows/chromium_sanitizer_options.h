// SPDX-License-Identifier: GPL-3.0-or-later
// What the sanitizer build tells AddressSanitizer in a process that runs Chromium: Chromium's
// own code frees objects through a base type without a virtual destructor, and its threads keep
// fontconfig, udev and D-Bus allocations until exit. Neither is this project's fault, so those
// reports are off there; every other check stays on. Included by exactly one source file of
// each such program (the panel's browser, the tests that run Chromium in-process).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           "leak:libudev.so\n"
           "leak:libdbus-1.so\n";
}
#endif
