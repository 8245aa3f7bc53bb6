// SPDX-License-Identifier: GPL-3.0-or-later
// The cover watch on Linux: the X server's visibility events for the window, on Qt's own
// connection (Qt selects no such events itself and lets them by).
#include <cstdlib>
#include <utility>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include "mainwindow/window_cover.h"

#include <xcb/xcb.h>

namespace quillom {

namespace {

class X11CoverWatch final : public QObject,
                            public WindowCoverWatch,
                            public QAbstractNativeEventFilter {
public:
    X11CoverWatch(QWidget& window, xcb_connection_t* connection, std::function<void(bool)> changed)
        : window_(window), connection_(connection), changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        window_.installEventFilter(this);
        Select();
    }
    ~X11CoverWatch() override {
        window_.removeEventFilter(this);
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    X11CoverWatch(const X11CoverWatch&) = delete;
    X11CoverWatch& operator=(const X11CoverWatch&) = delete;

    // A native window made anew (it is not mapped yet) is watched from not covered.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::WinIdChange) {
            Set(false);
            Select();
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_VISIBILITY_NOTIFY: {
            const auto* v = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            if (v->window == window_id_) {
                Set(v->state == XCB_VISIBILITY_FULLY_OBSCURED);
            }
            break;
        }
        case XCB_UNMAP_NOTIFY:
            // Hidden or minimised: mapped again, the server tells the state anew.
            if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == window_id_) {
                Set(false);
            }
            break;
        default:
            break;
        }
        return false; // Qt goes on with the event as it would
    }

private:
    // Adds the visibility events to what Qt selected on the window, which stays as it is. (Qt
    // selects its own set again when a made window's flags change; this window's never do.)
    void Select() {
        window_id_ = xcb_window_t(window_.internalWinId());
        if (window_id_ == 0) {
            return; // none yet: its WinIdChange comes when it is made
        }
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window_id_), nullptr);
        if (attributes == nullptr) {
            return; // the window is gone already: nothing is told, and it counts as seen
        }
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(connection_, window_id_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    void Set(bool covered) {
        if (covered != covered_) {
            covered_ = covered;
            changed_(covered);
        }
    }

    QWidget& window_;
    xcb_connection_t* connection_;
    std::function<void(bool)> changed_;
    xcb_window_t window_id_ = 0;
    bool covered_ = false;
};

} // namespace

std::unique_ptr<WindowCoverWatch> WatchWindowCover(QWidget& window,
                                                   std::function<void(bool covered)> changed) {
    // Only Qt's X11 platform has a connection to ask (not offscreen, not Wayland).
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    return std::make_unique<X11CoverWatch>(window, x11->connection(), std::move(changed));
}

} // namespace quillom
