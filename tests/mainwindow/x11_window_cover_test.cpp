// SPDX-License-Identifier: GPL-3.0-or-later
// What the X server tells of a window that other windows cover: a window of another client
// over all of it, over a part of it, taken away, and the covered window hidden and shown again.
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

#include "event_waits.h"
#include "mainwindow/window_cover.h"

// Last: Xlib's macros (None, Bool, ...) would break Qt's headers.
#include <X11/Xlib.h>

namespace quillom {
namespace {

// A window whose native window a test can make anew, as Qt does when it must.
class RemadeWindow final : public QWidget {
public:
    using QWidget::destroy;
};

class X11WindowCover : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(other_, nullptr);
        window_.setGeometry(100, 100, 300, 200);
        window_.winId(); // the native window, before it is mapped
        watch_ = WatchWindowCover(window_, [this](bool covered) {
            covered_ = covered;
            ++changes_;
        });
        ASSERT_NE(watch_, nullptr) << "nothing watches a window on X11";
        window_.show();
        ASSERT_TRUE(Await([this] { return window_.windowHandle()->isExposed(); }));
        XSetWindowAttributes a{};
        a.override_redirect = True;
        cover_ = XCreateWindow(other_, DefaultRootWindow(other_), 0, 0, 1024, 768, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    }
    void TearDown() override {
        watch_.reset();
        if (other_ != nullptr) {
            XCloseDisplay(other_);
        }
    }
    static bool Await(const std::function<bool()>& done) {
        return test::WaitUntil(done, test::kWindowWaitMs);
    }
    // The other client's window over the rectangle, on top of everything.
    void Cover(int x, int y, int width, int height) {
        XMoveResizeWindow(other_, cover_, x, y, unsigned(width), unsigned(height));
        XMapRaised(other_, cover_);
        XSync(other_, False);
    }
    void Uncover() {
        XUnmapWindow(other_, cover_);
        XSync(other_, False);
    }
    bool Told(bool covered) {
        return Await([&] { return changes_ > 0 && covered_ == covered; });
    }

    Display* other_ = XOpenDisplay(nullptr);
    Window cover_ = 0;
    RemadeWindow window_;
    std::unique_ptr<WindowCoverWatch> watch_;
    bool covered_ = false;
    int changes_ = 0;
};

TEST_F(X11WindowCover, CoveredOnlyWhileAnotherWindowLiesOverAllOfIt) {
    EXPECT_EQ(changes_, 0) << "a window in view was called covered";
    Cover(0, 0, 1024, 768);
    ASSERT_TRUE(Told(true)) << "covered whole, never told";
    // Part of it shows again: seen.
    Cover(0, 0, 1024, 200);
    ASSERT_TRUE(Told(false)) << "partly covered, still called covered";
    Cover(90, 90, 320, 220); // just over all of it
    ASSERT_TRUE(Told(true));
    Uncover();
    ASSERT_TRUE(Told(false)) << "the cover went, still called covered";
}

TEST_F(X11WindowCover, AHiddenWindowIsToldAnewWhenShown) {
    Cover(0, 0, 1024, 768);
    ASSERT_TRUE(Told(true));
    window_.hide();
    ASSERT_TRUE(Told(false)) << "hidden, and left covered";
    window_.show();
    ASSERT_TRUE(Told(true)) << "shown again under the cover, and not told";
}

TEST_F(X11WindowCover, ANativeWindowMadeAnewIsWatchedAgain) {
    // Qt makes a window's native window anew when it must (the window made a child and a
    // top-level again, say); the watch then starts from seen and follows the new one.
    Cover(0, 0, 1024, 768);
    ASSERT_TRUE(Told(true));
    window_.hide();
    window_.destroy();
    window_.show();
    ASSERT_TRUE(Await([this] { return window_.windowHandle()->isExposed(); }));
    EXPECT_FALSE(covered_) << "a new window goes on top, in view";
    Cover(0, 0, 1024, 768);
    ASSERT_TRUE(Told(true)) << "the new native window is not watched";
}

} // namespace
} // namespace quillom
