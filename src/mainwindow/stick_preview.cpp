// SPDX-License-Identifier: GPL-3.0-or-later
// The stick drawings: the ring, the line, and paints paced to the display's frames.
#include "mainwindow/stick_preview.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QTimer>

namespace quillom {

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

void StickPreview::RequestPaint() {
    // A moving stick changes the drawing on every 5 ms tick, but the screen shows a new frame
    // only every 16 ms or so: painting each change would send frames nobody sees. What is on
    // the screen is the same either way: the latest drawing, within one frame.
    if (wake_pending_) {
        return; // the pending paint will show this drawing
    }
    // Minimised, nobody sees it: restored, the window is painted whole, this drawing with it.
    // (Hidden, Qt paints nothing anyway.)
    if (frame_ms_ > 0 && window()->isMinimized()) {
        return;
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

} // namespace quillom
