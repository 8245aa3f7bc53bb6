// SPDX-License-Identifier: GPL-3.0-or-later
// The stick drawings: a white surface per stick that shows where the stick points, painted
// at most once a display frame on a clock that tests can step by hand.
#pragma once

#include <QFrame>
#include <QObject>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

namespace quillom {

// The time that paces paints: a monotonic clock in milliseconds and one-shot wake-ups on the
// window's thread. The window runs on Qt's (SystemPaintClock); tests step one by hand.
class PaintClock {
public:
    virtual ~PaintClock() = default;
    virtual int64_t NowMs() const = 0;
    // Calls `wake` once, `delay_ms` from now, unless `receiver` is gone by then.
    virtual void WakeAfter(int delay_ms, QObject* receiver, std::function<void()> wake) = 0;
};

// Qt's monotonic clock and precise single-shot timers.
PaintClock& SystemPaintClock();

// A white drawing surface inside a 2-pixel sunken border, showing one stick: either a ring
// that follows the stick's point, or a ring at the centre with a line to the point. It keeps
// what it shows and repaints only when that changes, which looks the same as clearing and
// drawing it anew on every tick.
class StickPreview final : public QFrame {
    Q_OBJECT
public:
    struct Drawing {
        bool drawn = false;   // false: cleared, nothing drawn
        bool follows = false; // true: ring on the point; false: ring at the centre, line
        QPoint centre;        // (r, r)
        QPoint point;         // the stick's point
        friend bool operator==(const Drawing&, const Drawing&) = default;
    };
    static constexpr int kRingRadius = 5;

    explicit StickPreview(QWidget* parent);
    // At most one paint per `ms` of `clock` (0: every change is painted at once). A change
    // within the interval is painted when it has passed, as the drawing is by then.
    void SetFrameInterval(int ms, PaintClock& clock = SystemPaintClock()) {
        frame_ms_ = ms;
        clock_ = &clock;
    }
    // The height of the area inside the border, in pixels. Asked on every tick, so kept: Qt
    // works the contents rectangle out anew each time, safe-area margins and all.
    int InnerHeight() const;
    void SetDrawing(const Drawing& d);
    const Drawing& CurrentDrawing() const { return drawing_; }
    int RedrawRequests() const { return redraws_; }

    // Draws `d` on an image of the inner area, cleared white: what the surface shows inside
    // its border.
    static void Render(QPainter& painter, const Drawing& d);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void RequestPaint();

    Drawing drawing_;
    int redraws_ = 0;
    int frame_ms_ = 0;
    PaintClock* clock_ = &SystemPaintClock();
    std::optional<int64_t> last_paint_ms_;
    bool wake_pending_ = false;
    // The inner height and the size it was taken at; dropped when the margins change.
    mutable std::optional<int> inner_height_;
    mutable QSize inner_height_size_;
};

} // namespace quillom
