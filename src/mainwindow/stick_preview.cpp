// SPDX-License-Identifier: GPL-3.0-or-later
// The stick drawings: the ring, the line, and paints paced to the display's frames.
#include "mainwindow/stick_preview.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QTimer>

#include <algorithm>

namespace quillom {

namespace {

constexpr const char* kWakeName = "quillom-paint-wake";

// A receiver's one wake: a precise single-shot timer of its own, made at its first wake and
// kept, so that setting and cancelling a wake (about once a frame) allocates nothing; it goes
// with the receiver.
class WakeTimer final : public QTimer {
public:
    explicit WakeTimer(QObject* receiver) : QTimer(receiver) {
        setObjectName(kWakeName);
        setSingleShot(true);
        setTimerType(Qt::PreciseTimer);
        connect(this, &QTimer::timeout, this, [this] {
            // A copy: the wake may set the next one.
            const std::function<void()> wake = wake_;
            if (wake) {
                wake();
            }
        });
    }
    std::function<void()> wake_;
};

class QtPaintClock final : public PaintClock {
public:
    QtPaintClock() { clock_.start(); }
    int64_t NowMs() const override { return clock_.elapsed(); }
    void WakeAfter(int delay_ms, QObject* receiver, std::function<void()> wake) override {
        WakeTimer* timer = WakeOf(receiver);
        if (timer == nullptr) {
            timer = new WakeTimer(receiver);
        }
        timer->wake_ = std::move(wake);
        timer->start(delay_ms);
    }
    void CancelWakes(QObject* receiver) override {
        if (WakeTimer* timer = WakeOf(receiver)) {
            timer->stop();
        }
    }

private:
    // Only a WakeTimer bears the name.
    static WakeTimer* WakeOf(QObject* receiver) {
        return static_cast<WakeTimer*>(
            receiver->findChild<QTimer*>(kWakeName, Qt::FindDirectChildrenOnly));
    }

    QElapsedTimer clock_;
};

} // namespace

PaintClock& SystemPaintClock() {
    static QtPaintClock clock;
    return clock;
}

FramePacer::FramePacer(int frame_ms, PaintClock& clock, QObject* parent)
    : QObject(parent), frame_ms_(frame_ms), clock_(clock) {}

int FramePacer::Add(Paint paint) {
    painters_.push_back(std::move(paint));
    waiting_.push_back(false);
    return int(painters_.size()) - 1;
}

bool FramePacer::AnyWaiting() const {
    return std::find(waiting_.begin(), waiting_.end(), true) != waiting_.end();
}

bool FramePacer::Due() const {
    return frame_ms_ <= 0 || !last_frame_ms_ || clock_.NowMs() - *last_frame_ms_ >= frame_ms_;
}

void FramePacer::Request(int painter) {
    waiting_[size_t(painter)] = true;
    if (ticks_running_ == 0) {
        Schedule();
    }
}

void FramePacer::Schedule() {
    if (Due()) {
        Frame();
        return;
    }
    if (!wake_set_) {
        // Should no tick come after the frame has passed, the wake paints it a tick later.
        wake_set_ = true;
        const int64_t left = *last_frame_ms_ + frame_ms_ - clock_.NowMs();
        clock_.WakeAfter(int(left) + kTickMs, this, [this] {
            wake_set_ = false;
            Frame();
        });
    }
}

void FramePacer::Ticked() {
    ticks_running_ = std::max(0, ticks_running_ - 1);
    if (ticks_running_ == 0 && AnyWaiting()) {
        Schedule();
    }
}

void FramePacer::Frame() {
    if (wake_set_) {
        wake_set_ = false;
        clock_.CancelWakes(this);
    }
    if (!AnyWaiting()) {
        return;
    }
    if (frame_ms_ > 0) {
        last_frame_ms_ = clock_.NowMs();
    }
    for (size_t i = 0; i < painters_.size(); ++i) {
        if (waiting_[i]) {
            waiting_[i] = false;
            painters_[i]();
        }
    }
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

int StickPreview::InnerHeight() const {
    if (!inner_height_ || inner_height_size_ != size()) {
        inner_height_ = contentsRect().height();
        inner_height_size_ = size();
    }
    return *inner_height_;
}

bool StickPreview::event(QEvent* e) {
    // The frame's width, the contents margins and the safe area all arrive as this.
    if (e->type() == QEvent::ContentsRectChange) {
        inner_height_.reset();
    }
    return QFrame::event(e);
}

void StickPreview::SetDrawing(const Drawing& d) {
    if (d == drawing_) {
        return;
    }
    drawing_ = d;
    ++redraws_;
    RequestPaint();
}

void StickPreview::ShowRestored() {
    if (!(painted_ == drawing_)) {
        RequestPaint();
    }
}

void StickPreview::SetPacer(FramePacer* pacer) {
    pacer_ = pacer;
    painter_ = pacer_ != nullptr ? pacer_->Add([this] { PaintChange(); }) : -1;
}

QRect StickPreview::Covers(const Drawing& d) {
    if (!d.drawn) {
        return {};
    }
    const QRect ring(-kRingReach, -kRingReach, 2 * kRingReach + 1, 2 * kRingReach + 1);
    if (d.follows) {
        return ring.translated(d.point);
    }
    // The line's pixels lie within the box of its ends; the box is widened by one, as a box
    // made from two corners and normalised can leave those corners themselves out.
    return ring.translated(d.centre) | QRect(d.centre, d.point).normalized().adjusted(-1, -1, 1, 1);
}

void StickPreview::PaintChange() {
    // Only where the old drawing or the new one lies: a moving ring repaints two small squares
    // of the surface, not all of it, and sends the display that much less.
    const QRect inner = contentsRect();
    QRegion change(Covers(painted_));
    change += Covers(drawing_);
    painted_ = drawing_;
    update(change.translated(inner.topLeft()) & inner);
}

void StickPreview::RequestPaint() {
    if (pacer_ == nullptr) {
        PaintChange();
        return;
    }
    // Nobody sees it (the window minimised, or covered by others): ShowRestored paints it once
    // the window can be seen again. (Hidden, Qt paints nothing anyway, and paints the whole
    // window when it is shown.)
    if (pacer_->Unseen()) {
        return;
    }
    // What is on the screen is the same as painting every change: the latest drawing, within
    // a frame.
    pacer_->Request(painter_);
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
    const QRect inner = contentsRect();
    // A paint of the whole surface (a first show, an uncovering, a restore) shows the latest
    // drawing; a part only what was asked for.
    if ((QRegion(inner) - e->region()).isEmpty()) {
        painted_ = drawing_;
    }
    // The border is drawn only when the paint reaches it (a first show, an uncovering); the
    // background fill has already cleared the area to white.
    if (!inner.contains(e->rect())) {
        QFrame::paintEvent(e);
    }
    QPainter p(this);
    p.setClipRect(inner);
    p.translate(inner.topLeft());
    Render(p, painted_);
}

} // namespace quillom
