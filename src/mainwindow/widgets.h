// The few control kinds the main window needs beyond Qt's own: lamps, shapes and lines, the
// stick drawing surfaces, key boxes that report a released key, a clickable label, and timers
// that tests can drive by hand.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QPainter;
class QSocketNotifier;

namespace quillom {

// A label with a border whose back colour shows a state (a pad button, a trigger).
// Setting the colour it already has does not repaint.
class Lamp final : public QLabel {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent);
    void SetBackColour(const QColor& c);
    QColor BackColour() const { return colour_; }
    // How often the lamp asked to be repainted since it was made.
    int RedrawRequests() const { return redraws_; }

private:
    QColor colour_;
    int redraws_ = 0;
};

// A label inside a one-pixel border drawn in the window-text colour, whatever colour its own
// text takes.
class BorderLabel final : public QLabel {
    Q_OBJECT
public:
    BorderLabel(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A filled or unfilled shape drawn in its box: rectangle, rounded rectangle or circle.
// Takes no mouse input. Setting the fill it already has does not repaint.
class ShapeWidget final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, RoundedRectangle, Circle };
    ShapeWidget(QWidget* parent, Kind kind, const QColor& border);
    void SetFillColour(const QColor& c);
    QColor FillColour() const { return fill_; }
    bool Filled() const { return fill_.isValid(); }
    int RedrawRequests() const { return redraws_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_;
    QColor border_;
    QColor fill_;
    int redraws_ = 0;
};

// The colour a label's text is drawn in, and setting it without recolouring its border.
QColor TextColour(const QWidget& w);
void SetTextColour(QWidget& w, const QColor& c);

// A frame with its caption set into the top edge of an etched border.
class FrameBox final : public QWidget {
    Q_OBJECT
public:
    FrameBox(const QString& caption, QWidget* parent);
    QString Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
};

// A straight line one pixel thick, horizontal or vertical, in one colour.
class LineWidget final : public QWidget {
    Q_OBJECT
public:
    LineWidget(QWidget* parent, const QColor& colour);
    QColor Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_;
};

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
    // The height of the area inside the border, in pixels.
    int InnerHeight() const { return contentsRect().height(); }
    void SetDrawing(const Drawing& d);
    const Drawing& CurrentDrawing() const { return drawing_; }
    int RedrawRequests() const { return redraws_; }

    // Draws `d` on an image of the inner area, cleared white: what the surface shows inside
    // its border.
    static void Render(QPainter& painter, const Drawing& d);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void RequestPaint();

    Drawing drawing_;
    int redraws_ = 0;
    int frame_ms_ = 0;
    PaintClock* clock_ = &SystemPaintClock();
    std::optional<int64_t> last_paint_ms_;
    bool wake_pending_ = false;
};

// A one-line text box that reports the virtual-key code of every key released in it. Tab is
// a key like any other here: it does not move the focus, so it can be bound.
class KeyBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyBox(QWidget* parent);
    // Shows a key's name from its first character, as a box shows text put in by the program.
    void ShowKeyName(const QString& name);
    // The release of the key with virtual-key code `vk`, as if it came from the keyboard.
    void ReleaseVirtualKey(int32_t vk) { emit KeyReleased(vk); }

signals:
    void KeyReleased(int32_t vk);

protected:
    bool event(QEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
};

// A label that can be clicked (the prompt's close mark).
class ClickLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // A click, as if it came from the mouse.
    void Click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A window timer: an interval, an enabled state and a handler. Its expiries come from the
// clock once Run() has been called, or only from Fire() for a timer driven by hand. An expiry
// while the timer is not enabled does nothing.
//
// On Linux the clock is a kernel timer (timerfd) watched by the event loop: Qt's own timers
// wake on whole milliseconds, rounded up, so a 5 ms timer runs late by a varying fraction and
// its periods spread between 4 and 6 ms; the kernel's periodic timer expires every 5 ms on
// the dot. Elsewhere, or when no timerfd can be made, a QTimer with the same interval.
class FormTimer final : public QObject {
    Q_OBJECT
public:
    FormTimer(QObject* parent, const char* name, int interval_ms, bool enabled,
              std::function<void()> handler);
    ~FormTimer() override;
    bool Enabled() const { return enabled_; }
    // Enabling a running timer restarts its interval.
    void SetEnabled(bool enabled);
    int Interval() const { return timer_.interval(); }
    Qt::TimerType TimerType() const { return timer_.timerType(); }
    // From now on the clock delivers expiries while the timer is enabled.
    void Run();
    bool ClockActive() const;
    // One expiry.
    void Fire();

private:
    void StartClock();
    void StopClock();
    void TakeKernelExpiry();

    QTimer timer_;
    bool enabled_;
    bool clock_ = false;
    std::function<void()> handler_;
    int kernel_timer_ = -1;
    QSocketNotifier* kernel_notifier_ = nullptr;
};

} // namespace quillom
