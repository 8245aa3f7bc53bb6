#include "mainwindow/widgets.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

#include "mainwindow/virtual_key.h"

namespace quillom {

QColor TextColour(const QWidget& w) {
    return w.palette().color(w.foregroundRole());
}

void SetTextColour(QWidget& w, const QColor& c) {
    QPalette p = w.palette();
    p.setColor(w.foregroundRole(), c);
    w.setPalette(p);
}

Lamp::Lamp(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    SetBackColour(Qt::white);
}

void Lamp::SetBackColour(const QColor& c) {
    if (c == colour_) {
        return;
    }
    colour_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
    ++redraws_;
}

BorderLabel::BorderLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setContentsMargins(1, 1, 1, 1);
}

void BorderLabel::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

ShapeWidget::ShapeWidget(QWidget* parent, Kind kind, const QColor& border)
    : QWidget(parent), kind_(kind), border_(border) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::SetFillColour(const QColor& c) {
    if (c == fill_) {
        return;
    }
    fill_ = c;
    ++redraws_;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, kind_ != Kind::Rectangle);
    p.setPen(QPen(border_, 1));
    p.setBrush(fill_.isValid() ? QBrush(fill_) : Qt::NoBrush);
    // The outline runs on the box's outermost pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (kind_) {
    case Kind::Rectangle:
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        break;
    case Kind::RoundedRectangle: {
        const qreal radius = std::min(box.width(), box.height()) / 4.0;
        p.drawRoundedRect(box, radius, radius);
        break;
    }
    case Kind::Circle: {
        const qreal d = std::min(box.width(), box.height());
        p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
        break;
    }
    }
}

FrameBox::FrameBox(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
    setAutoFillBackground(true);
}

void FrameBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    const QColor background = palette().color(QPalette::Window);
    // The border runs through the middle of the caption's line.
    const QRect border = rect().adjusted(0, fm.height() / 2, -1, -1);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(border.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(border.adjusted(1, 1, 0, 0));
    const QRect text(8, 0, fm.horizontalAdvance(caption_) + 4, fm.height());
    p.fillRect(text, background);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter, caption_);
}

LineWidget::LineWidget(QWidget* parent, const QColor& colour) : QWidget(parent), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colour_);
}

namespace {

class QtPaintClock final : public PaintClock {
public:
    QtPaintClock() { clock_.start(); }
    int64_t NowMs() const override { return clock_.elapsed(); }
    void WakeAfter(int delay_ms, QObject* receiver, std::function<void()> wake) override {
        QTimer::singleShot(delay_ms, Qt::PreciseTimer, receiver, std::move(wake));
    }

private:
    QElapsedTimer clock_;
};

} // namespace

PaintClock& SystemPaintClock() {
    static QtPaintClock clock;
    return clock;
}

StickPreview::StickPreview(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

namespace {

// How far a ring reaches from its centre, with a pixel to spare around the pen.
constexpr int kRingReach = StickPreview::kRingRadius + 2;

// The ring, rasterised once on a transparent ground: copying it costs a fraction of drawing an
// ellipse, and a ring drawn without antialiasing at whole-pixel places is the same wherever it
// lands.
const QImage& RingImage() {
    static const QImage ring = [] {
        QImage image(2 * kRingReach + 1, 2 * kRingReach + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 1));
        p.drawEllipse(QPoint(kRingReach, kRingReach), StickPreview::kRingRadius,
                      StickPreview::kRingRadius);
        return image;
    }();
    return ring;
}

} // namespace

void StickPreview::SetDrawing(const Drawing& d) {
    if (d == drawing_) {
        return;
    }
    drawing_ = d;
    ++redraws_;
    RequestPaint();
}

void StickPreview::RequestPaint() {
    // A moving stick changes the drawing on every 5 ms tick, but the screen shows a new frame
    // only every 16 ms or so: painting each change would send frames nobody sees. What is on
    // the screen is the same either way: the latest drawing, within one frame.
    if (wake_pending_) {
        return; // the pending paint will show this drawing
    }
    const int64_t since =
        frame_ms_ > 0 && last_paint_ms_ ? clock_->NowMs() - *last_paint_ms_ : frame_ms_;
    if (since >= frame_ms_) {
        // The inside only: the border stays as it is.
        update(contentsRect());
        return;
    }
    wake_pending_ = true;
    clock_->WakeAfter(int(frame_ms_ - since), this, [this] {
        wake_pending_ = false;
        update(contentsRect());
    });
}

void StickPreview::Render(QPainter& painter, const Drawing& d) {
    if (!d.drawn) {
        return;
    }
    const QPoint ring_offset(kRingReach, kRingReach);
    if (d.follows) {
        painter.drawImage(d.point - ring_offset, RingImage());
    } else {
        painter.drawImage(d.centre - ring_offset, RingImage());
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(d.centre, d.point);
    }
}

void StickPreview::paintEvent(QPaintEvent* e) {
    last_paint_ms_ = clock_->NowMs();
    const QRect inner = contentsRect();
    // The border is drawn only when the paint reaches it (a first show, an uncovering); the
    // background fill has already cleared the area to white.
    if (!inner.contains(e->rect())) {
        QFrame::paintEvent(e);
    }
    QPainter p(this);
    p.setClipRect(inner);
    p.translate(inner.topLeft());
    Render(p, drawing_);
}

KeyBox::KeyBox(QWidget* parent) : QLineEdit(parent) {}

void KeyBox::ShowKeyName(const QString& name) {
    setText(name);
    setCursorPosition(0);
}

bool KeyBox::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Keep the focus here so that the release reaches this box and binds Tab.
            k->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void KeyBox::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) {
        // A held key repeats its press and release; the real release binds it once.
        e->accept();
        return;
    }
    emit KeyReleased(VirtualKeyOf(*e));
    e->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(e);
}

FormTimer::FormTimer(QObject* parent, const char* name, int interval_ms, bool enabled,
                     std::function<void()> handler)
    : QObject(parent), enabled_(enabled), handler_(std::move(handler)) {
    setObjectName(QString::fromLatin1(name));
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval_ms);
    connect(&timer_, &QTimer::timeout, this, &FormTimer::Fire);
#ifdef __linux__
    kernel_timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (kernel_timer_ >= 0) {
        kernel_notifier_ = new QSocketNotifier(kernel_timer_, QSocketNotifier::Read, this);
        kernel_notifier_->setEnabled(false);
        connect(kernel_notifier_, &QSocketNotifier::activated, this, &FormTimer::TakeKernelExpiry);
    }
#endif
}

FormTimer::~FormTimer() {
#ifdef __linux__
    delete kernel_notifier_;
    if (kernel_timer_ >= 0) {
        ::close(kernel_timer_);
    }
#endif
}

void FormTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!clock_) {
        return;
    }
    if (enabled_) {
        StartClock();
    } else {
        StopClock();
    }
}

void FormTimer::Run() {
    clock_ = true;
    SetEnabled(enabled_);
}

bool FormTimer::ClockActive() const {
    return kernel_notifier_ != nullptr ? kernel_notifier_->isEnabled() : timer_.isActive();
}

void FormTimer::StartClock() {
#ifdef __linux__
    if (kernel_notifier_ != nullptr) {
        const int ms = timer_.interval();
        const timespec period{ms / 1000, long(ms % 1000) * 1'000'000};
        const itimerspec schedule{period, period};
        ::timerfd_settime(kernel_timer_, 0, &schedule, nullptr);
        kernel_notifier_->setEnabled(true);
        return;
    }
#endif
    timer_.start();
}

void FormTimer::StopClock() {
#ifdef __linux__
    if (kernel_notifier_ != nullptr) {
        const itimerspec off{};
        ::timerfd_settime(kernel_timer_, 0, &off, nullptr);
        kernel_notifier_->setEnabled(false);
        return;
    }
#endif
    timer_.stop();
}

// Expiries missed while the thread was busy count as one, as with any window timer.
void FormTimer::TakeKernelExpiry() {
#ifdef __linux__
    uint64_t expiries = 0;
    if (::read(kernel_timer_, &expiries, sizeof expiries) == sizeof expiries && expiries > 0) {
        Fire();
    }
#endif
}

void FormTimer::Fire() {
    if (enabled_ && handler_) {
        handler_();
    }
}

} // namespace quillom
