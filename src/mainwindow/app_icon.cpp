// SPDX-License-Identifier: GPL-3.0-or-later
// The window's icon, drawn in code so that the program needs no image file for it.
#include "mainwindow/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quillom {

QImage QuillomIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 256-unit square.
    p.scale(size / 256.0, size / 256.0);

    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(58, 96, 160));
    tile.setColorAt(1, QColor(28, 48, 92));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

    // The pad: a body with two grips.
    QPainterPath pad;
    pad.addRoundedRect(QRectF(52, 84, 152, 76), 38, 38);
    pad.addEllipse(QRectF(36, 104, 72, 96));
    pad.addEllipse(QRectF(148, 104, 72, 96));
    p.setBrush(QColor(246, 246, 242));
    p.drawPath(pad.simplified());

    // D-pad on the left, face buttons on the right; one lit, as the lamps light.
    const QColor ink(36, 56, 100);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(62, 114, 52, 16), 4, 4);
    p.drawRoundedRect(QRectF(80, 96, 16, 52), 4, 4);
    const QPointF buttons[] = {{172, 104}, {194, 122}, {150, 122}, {172, 140}};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == 1 ? QColor(0, 200, 90) : ink);
        p.drawEllipse(buttons[i], 10, 10);
    }
    return image;
}

QIcon QuillomIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(QuillomIconImage(size)));
    }
    return icon;
}

} // namespace quillom
