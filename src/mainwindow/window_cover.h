// SPDX-License-Identifier: GPL-3.0-or-later
// Whether anyone can see a top-level window at all: on X11 without a compositor the server says
// when other windows lie over the whole of it, as a game in front does. Under a compositor every
// window keeps an image of its own and the server calls none covered; other window systems are
// not asked. There the window counts as seen. (window_cover_*.cpp, chosen by the build.)
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace quillom {

// Watching stops when it goes.
class WindowCoverWatch {
public:
    virtual ~WindowCoverWatch() = default;
};

// Watches `window`, a top-level whose native window exists and is not mapped yet (its show
// event), so that the server tells its first state when it maps it; a native window that Qt
// makes anew for it is watched in turn, from not covered. `changed(covered)` runs on the
// window's thread each time the state changes. nullptr where nobody can tell.
std::unique_ptr<WindowCoverWatch> WatchWindowCover(QWidget& window,
                                                   std::function<void(bool covered)> changed);

} // namespace quillom
