// SPDX-License-Identifier: GPL-3.0-or-later
// Leaks the leak checker should not report in the host tests: memory that libraries keep for
// the life of the process and free only at exit, if at all. Each entry names the library and
// why, so that none of our own leaks hides behind it.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    // SDL opens a D-Bus connection when a subsystem starts and, on purpose, never calls
    // dbus_shutdown() (another part of the process may still use D-Bus), so libdbus keeps its
    // global buffers.
    return "leak:libdbus-1.so\n";
}
