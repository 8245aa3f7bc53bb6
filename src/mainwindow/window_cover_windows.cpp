// SPDX-License-Identifier: GPL-3.0-or-later
// The cover watch on Windows: the desktop composes every window from an image of its own and
// says of none that it cannot be seen, so the window always counts as seen.
#include "mainwindow/window_cover.h"

namespace quillom {

std::unique_ptr<WindowCoverWatch> WatchWindowCover(QWidget& /*window*/,
                                                   std::function<void(bool covered)> /*changed*/) {
    return nullptr;
}

} // namespace quillom
