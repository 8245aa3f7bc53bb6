// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the side-window tests in a QApplication on the offscreen platform, with one 1920 by
// 1080 screen at 96 dpi so that window placement can be checked.
#pragma once

namespace quillom::test {

// Sets the platform (unless QT_QPA_PLATFORM is already set, e.g. to run under xvfb-run),
// creates the application and runs every test.
int RunWithOffscreenApplication(int argc, char** argv);

} // namespace quillom::test
