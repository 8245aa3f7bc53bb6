// SPDX-License-Identifier: GPL-3.0-or-later
// What Chromium, inside Qt WebEngine, needs to run in the tests.
#include "chromium_in_tests.h"

#include <QByteArray>
#include <QtGlobal>

// Chromium runs inside the tests that link this file.
#include "sidewindows/chromium_sanitizer_options.h"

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
