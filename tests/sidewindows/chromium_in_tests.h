// SPDX-License-Identifier: GPL-3.0-or-later
// What Chromium, inside Qt WebEngine, needs to run in the tests.
#pragma once

namespace quillom::test {

// Sets Chromium's switches for a test run; call before the QApplication exists. The program
// itself keeps the browser's defaults.
void PrepareChromium();

} // namespace quillom::test
