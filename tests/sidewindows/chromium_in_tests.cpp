// What Chromium, inside Qt WebEngine, needs to run in the tests.
#include "chromium_in_tests.h"

#include <QByteArray>
#include <QtGlobal>

namespace quillom::test {

void PrepareChromium() {
    // No sandbox (the tests run as root), no GPU, and none of the background traffic that a
    // closed network refuses.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--no-sandbox --disable-gpu --disable-background-networking "
            "--disable-component-update --disable-sync --disable-quic --no-first-run "
            "--disable-domain-reliability --disable-breakpad --metrics-recording-only");
}

} // namespace quillom::test

#if defined(__SANITIZE_ADDRESS__)
// Chromium runs inside the test process. Its own code frees objects through a base type without
// a virtual destructor, and its threads keep fontconfig, udev and D-Bus allocations until exit:
// neither is the project's fault, so those reports are off in the tests that run it; every other
// check stays on.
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
