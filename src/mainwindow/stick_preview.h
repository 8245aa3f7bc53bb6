// SPDX-License-Identifier: GPL-3.0-or-later
// The stick drawings: a white surface per stick that shows where the stick points, painted
// at most once a display frame on a clock that tests can step by hand; and the pacer that
// paints them and the lamps together, once a frame.
#pragma once

#include <QFrame>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace quillom {

// The time that paces paints: a monotonic clock in milliseconds and one-shot wake-ups on the
// window's thread. The window runs on Qt's (SystemPaintClock); tests step one by hand.
class PaintClock {
public:
    virtual ~PaintClock() = default;
    virtual int64_t NowMs() const = 0;
    // Calls `wake` once, `delay_ms` from now, unless `receiver` is gone by then or its wake
    // was cancelled. A receiver has one wake at a time: a new one replaces the one set.
    virtual void WakeAfter(int delay_ms, QObject* receiver, std::function<void()> wake) = 0;
    // Drops the wake still to come for `receiver`.
    virtual void CancelWakes(QObject* receiver) = 0;
};

// Qt's monotonic clock and precise single-shot timers.
PaintClock& SystemPaintClock();

// Paints the live view (the lamps, the stick drawings) at most once a display frame: a moving
// pad changes them on every 5 ms tick, but the screen shows a new frame only every 16 ms or so,
// and painting each change would send frames nobody sees. Whatever changed within a frame is
// painted together once it has passed, the latest state of each, on the first tick after it
// while the ticks run, so that painting costs no wake-up of its own; otherwise (the ticks
// asleep) by a wake one tick later.
class FramePacer final : public QObject {
    Q_OBJECT
public:
    // What a painter does to show its latest state (ask Qt for the paint).
    using Paint = std::function<void()>;
    // The main tick's period: a frame waits for a tick at most this long.
    static constexpr int kTickMs = 5;

    // `frame_ms` 0: every request paints at once.
    // A wake still set when the pacer goes is dropped with it (a receiver gone).
    FramePacer(int frame_ms, PaintClock& clock, QObject* parent);

    // A painter and its number for Request.
    int Add(Paint paint);
    // Painter `painter` has something new to show: painted now when a frame is due (at the
    // end of the tick within one), else with the next frame.
    void Request(int painter);
    // A tick starts: what it asks for is painted once it has ended, after its keys and cursor
    // placements have gone out.
    void TickStarts() { ++ticks_running_; }
    // The tick has ended: what it asked for, or a frame that has passed, is painted now when a
    // frame is due.
    void Ticked();
    // Whether nobody can see what is painted now (the window minimised, hidden or covered):
    // painters then leave their changes for whoever shows the window again.
    void SetUnseen(std::function<bool()> unseen) { unseen_ = std::move(unseen); }
    bool Unseen() const { return unseen_ && unseen_(); }
    // TickStarts and Ticked for a scope.
    class TickScope {
    public:
        explicit TickScope(FramePacer& pacer) : pacer_(pacer) { pacer_.TickStarts(); }
        ~TickScope() { pacer_.Ticked(); }
        TickScope(const TickScope&) = delete;
        TickScope& operator=(const TickScope&) = delete;

    private:
        FramePacer& pacer_;
    };

private:
    bool AnyWaiting() const;
    bool Due() const;
    // Paints what waits now when a frame is due, else sets the wake for the next frame.
    void Schedule();
    void Frame();

    int frame_ms_;
    PaintClock& clock_;
    std::vector<Paint> painters_;
    std::function<bool()> unseen_;
    // Which painters have something new to show (the lamps and the two drawings: three).
    std::vector<bool> waiting_;
    bool wake_set_ = false;
    int ticks_running_ = 0;
    std::optional<int64_t> last_frame_ms_;
};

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
    // Paints go through `pacer`, which outlives this surface (nullptr: every change is painted
    // at once).
    void SetPacer(FramePacer* pacer);
    // The height of the area inside the border, in pixels. Asked on every tick, so kept: Qt
    // works the contents rectangle out anew each time, safe-area margins and all.
    int InnerHeight() const;
    void SetDrawing(const Drawing& d);
    // The window is restored: a restore shows what Qt kept of the surface, not a paint of it,
    // so what changed while it was minimised is painted now.
    void ShowRestored();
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

    // The pixels of the inner area that `d` covers, in the inner area's coordinates.
    static QRect Covers(const Drawing& d);
    // Asks Qt to paint what changed from `painted_` to `drawing_`, which is shown from then on.
    void PaintChange();

    Drawing drawing_;
    // What the surface shows, or will once Qt has painted what was asked: a paint of part of
    // the surface draws this, so that whatever came in between is not drawn half.
    Drawing painted_;
    int redraws_ = 0;
    FramePacer* pacer_ = nullptr;
    int painter_ = -1;
    // The inner height and the size it was taken at; dropped when the margins change.
    mutable std::optional<int> inner_height_;
    mutable QSize inner_height_size_;
};

} // namespace quillom
