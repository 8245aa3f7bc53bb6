// SPDX-License-Identifier: GPL-3.0-or-later
// quillom-padpicture: draws the pad picture of the help window, a gamepad with callouts for
// the default controls, and writes it as a PNG of 644 by 515 pixels. The callouts are Chinese,
// or English with --lang=en (from the program's own translation).
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTransform>

#include "mainwindow/language.h"

namespace {

constexpr int kWidth = 644;
constexpr int kHeight = 515;

// The help window shows about 630 by 460 pixels of the picture (the rest lies under its
// frame), so everything is drawn inside that part and the margin stays plain.
constexpr int kContentRight = 628;
constexpr int kContentBottom = 458;

const QColor kInk(0x24, 0x2c, 0x38);
const QColor kMuted(0x3d, 0x47, 0x56);
const QColor kLeader(0x6a, 0x7a, 0x90);
const QColor kAccent(0xe0, 0x7b, 0x24);
const QColor kBadge(0x2f, 0x6c, 0xb3);
const QColor kBoxBorder(0xa9, 0xb6, 0xc8);

QFont UiFont(int pixel_size, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QString::fromUtf8("微软雅黑"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The picture's texts: lupdate finds them in this context, and they come out in the language
// installed.
class PadPicture {
    Q_DECLARE_TR_FUNCTIONS(quillom::PadPicture)
};

// Callout lines give up to this many pixels of their size before they count as too long.
constexpr int kLineShrink = 3;

// One callout: a box of text lines, an optional badge naming the pad button, and a leader
// line from the box's edge to the control it names.
struct Callout {
    QRect box;
    QString badge;     // e.g. "按钮7"; empty for none
    QStringList lines; // first line in ink, further lines muted
    QPoint from;       // where the leader leaves the box
    QPoint to;         // the control
};

// Set when a text is wider than its box; the picture is then not written.
bool overflow = false;

void DrawCallout(QPainter& p, const Callout& c) {
    // Leader first, so the box and the dot sit on top of it.
    p.setPen(QPen(kLeader, 1.4));
    p.drawLine(c.from, c.to);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(c.to), 3.6, 3.6);

    p.setPen(QPen(kBoxBorder, 1));
    p.setBrush(QColor(255, 255, 255, 240));
    p.drawRoundedRect(QRectF(c.box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    int x = c.box.left() + 8;
    const int line_height = 19;
    int y = c.box.top() + (c.box.height() - line_height * static_cast<int>(c.lines.size())) / 2;
    if (!c.badge.isEmpty()) {
        p.setFont(UiFont(12, true));
        const int badge_width = p.fontMetrics().horizontalAdvance(c.badge) + 12;
        const QRect badge(x, y + 1, badge_width, line_height - 2);
        p.setPen(Qt::NoPen);
        p.setBrush(kBadge);
        p.drawRoundedRect(badge, 8, 8);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, c.badge);
        x += badge_width + 7;
    }
    for (int i = 0; i < c.lines.size(); ++i) {
        const int design = i == 0 ? 14 : 13;
        const QRect line(x, y, c.box.right() - x - 4, line_height);
        // A translated line longer than the Chinese one is drawn a little smaller.
        for (int size = design; size >= design - kLineShrink; --size) {
            p.setFont(UiFont(size, i == 0));
            if (p.fontMetrics().horizontalAdvance(c.lines[i]) <= line.width()) {
                break;
            }
        }
        p.setPen(i == 0 ? kInk : kMuted);
        if (p.fontMetrics().horizontalAdvance(c.lines[i]) > line.width()) {
            std::fprintf(stderr, "quillom-padpicture: \"%s\" does not fit its box\n",
                         c.lines[i].toUtf8().constData());
            overflow = true;
        }
        p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, c.lines[i]);
        y += line_height;
    }
}

QPainterPath RoundedRectPath(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath GripPath(QPointF centre, qreal angle) {
    QPainterPath grip;
    grip.addRoundedRect(QRectF(-40, -78, 80, 156), 40, 40);
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angle);
    return t.map(grip);
}

void DrawShoulder(QPainter& p, const QRectF& r, const QString& name, bool trigger) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, trigger ? QColor(0x8a, 0x95, 0xa6) : QColor(0x6d, 0x78, 0x8a));
    g.setColorAt(1, trigger ? QColor(0x5e, 0x69, 0x7a) : QColor(0x47, 0x51, 0x61));
    p.setPen(QPen(QColor(0x2a, 0x31, 0x3c), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(r, trigger ? 9 : 6, trigger ? 9 : 6);
    p.setPen(QColor(0xf2, 0xf4, 0xf7));
    p.setFont(UiFont(11, true));
    // Only the top of a shoulder button shows above the body: the number goes there.
    p.drawText(QRectF(r.left(), r.top(), r.width(), trigger ? 22 : 18), Qt::AlignCenter, name);
}

void DrawStick(QPainter& p, QPointF c, const QString& name) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x22, 0x2b));
    p.drawEllipse(c, 27, 27);
    QRadialGradient g(c - QPointF(6, 7), 26);
    g.setColorAt(0, QColor(0x7c, 0x87, 0x98));
    g.setColorAt(1, QColor(0x3b, 0x44, 0x52));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x15, 0x19, 0x20), 1));
    p.drawEllipse(c, 21, 21);
    p.setPen(QColor(0xe6, 0xea, 0xef));
    p.setFont(UiFont(11, true));
    p.drawText(QRectF(c.x() - 20, c.y() - 10, 40, 20), Qt::AlignCenter, name);
}

void DrawFaceButton(QPainter& p, QPointF c, const QColor& colour, int number) {
    QRadialGradient g(c - QPointF(3, 4), 14);
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(160), 1.2));
    p.setBrush(g);
    p.drawEllipse(c, 12.5, 12.5);
    p.setPen(Qt::white);
    p.setFont(UiFont(14, true));
    p.drawText(QRectF(c.x() - 12, c.y() - 12, 24, 24), Qt::AlignCenter, QString::number(number));
}

void DrawPad(QPainter& p) {
    // Shoulder buttons sit behind the body: triggers (7, 8) above the bumpers (5, 6).
    DrawShoulder(p, QRectF(228, 80, 52, 30), U("7"), true);
    DrawShoulder(p, QRectF(360, 80, 52, 30), U("8"), true);
    DrawShoulder(p, QRectF(212, 104, 78, 30), U("5"), false);
    DrawShoulder(p, QRectF(350, 104, 78, 30), U("6"), false);

    QPainterPath body = RoundedRectPath(QRectF(196, 126, 248, 128), 58);
    body = body.united(GripPath(QPointF(230, 250), 24));
    body = body.united(GripPath(QPointF(410, 250), -24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPath(body.translated(3, 5));
    QLinearGradient shell(QPointF(0, 126), QPointF(0, 330));
    shell.setColorAt(0, QColor(0x55, 0x60, 0x71));
    shell.setColorAt(1, QColor(0x33, 0x3b, 0x48));
    p.setPen(QPen(QColor(0x1f, 0x25, 0x2e), 1.6));
    p.setBrush(shell);
    p.drawPath(body);

    // D-pad.
    const QPointF dpad(250, 178);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0x2c, 0x36));
    p.drawEllipse(dpad, 40, 40);
    QPainterPath cross = RoundedRectPath(QRectF(dpad.x() - 11, dpad.y() - 33, 22, 66), 4);
    cross = cross.united(RoundedRectPath(QRectF(dpad.x() - 33, dpad.y() - 11, 66, 22), 4));
    p.setPen(QPen(QColor(0x12, 0x16, 0x1c), 1));
    p.setBrush(QColor(0x4a, 0x54, 0x63));
    p.drawPath(cross);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xde, 0xe6));
    const qreal a = 6;
    auto arrow = [&](QPointF tip, QPointF back1, QPointF back2) {
        p.drawPolygon(QPolygonF({tip, back1, back2}));
    };
    arrow(dpad + QPointF(0, -28), dpad + QPointF(-a, -20), dpad + QPointF(a, -20));
    arrow(dpad + QPointF(0, 28), dpad + QPointF(-a, 20), dpad + QPointF(a, 20));
    arrow(dpad + QPointF(-28, 0), dpad + QPointF(-20, -a), dpad + QPointF(-20, a));
    arrow(dpad + QPointF(28, 0), dpad + QPointF(20, -a), dpad + QPointF(20, a));

    // Face buttons 1 to 4, clockwise from the top.
    const QPointF face(390, 178);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0x2c, 0x36));
    p.drawEllipse(face, 44, 44);
    DrawFaceButton(p, face + QPointF(0, -27), QColor(0x2f, 0xa3, 0x6b), 1);
    DrawFaceButton(p, face + QPointF(27, 0), QColor(0xd9, 0x4a, 0x4a), 2);
    DrawFaceButton(p, face + QPointF(0, 27), QColor(0x3a, 0x7b, 0xd5), 3);
    DrawFaceButton(p, face + QPointF(-27, 0), QColor(0xd9, 0xa4, 0x20), 4);

    // The two middle buttons: 9 (the function button) and 10; their callouts name them.
    p.setPen(QPen(QColor(0x15, 0x19, 0x20), 1));
    p.setBrush(QColor(0x9a, 0xa4, 0xb3));
    p.drawRoundedRect(QRectF(286, 154, 26, 11), 5.5, 5.5);
    p.drawRoundedRect(QRectF(328, 154, 26, 11), 5.5, 5.5);

    DrawStick(p, QPointF(282, 232), U("L"));
    DrawStick(p, QPointF(358, 232), U("R"));
}

void DrawChords(QPainter& p) {
    const QRect box(16, kContentBottom - 104, 596, 104);
    p.setPen(QPen(kBoxBorder, 1));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    p.setFont(UiFont(14, true));
    p.setPen(kBadge);
    p.drawText(QRect(box.left() + 14, box.top() + 8, box.width() - 28, 20),
               Qt::AlignLeft | Qt::AlignVCenter,
               PadPicture::tr("功能键组合（按住按钮9，再按另一键）"));
    p.setPen(QPen(QColor(0xd5, 0xdc, 0xe6), 1));
    p.drawLine(box.left() + 12, box.top() + 33, box.right() - 12, box.top() + 33);

    struct Chord {
        const char* keys;
        const char* action;
    };
    const Chord chords[] = {
        {"9 + 1", QT_TRANSLATE_NOOP("quillom::PadPicture", "切换远程攻击模式")},
        {"9 + 2", QT_TRANSLATE_NOOP("quillom::PadPicture", "切换十字键控制移动")},
        {"9 + 6", QT_TRANSLATE_NOOP("quillom::PadPicture", "切换自动攻击")},
        {"9 + 5", QT_TRANSLATE_NOOP("quillom::PadPicture", "当前鼠标位置设为中心")},
    };
    for (int i = 0; i < 4; ++i) {
        const int column = i % 2;
        const int row = i / 2;
        const int x = box.left() + 16 + column * 296;
        const int y = box.top() + 42 + row * 28;
        p.setFont(UiFont(12, true));
        const QString keys = U(chords[i].keys);
        const int keys_width = p.fontMetrics().horizontalAdvance(keys) + 14;
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRect(x, y + 2, keys_width, 19), 9, 9);
        p.setPen(Qt::white);
        p.drawText(QRect(x, y + 2, keys_width, 19), Qt::AlignCenter, keys);
        p.setFont(UiFont(14, false));
        p.setPen(kInk);
        p.drawText(QRect(x + keys_width + 8, y, 240, 23), Qt::AlignLeft | Qt::AlignVCenter,
                   PadPicture::tr(chords[i].action));
    }
}

QImage DrawPicture() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    QLinearGradient back(QPointF(0, 0), QPointF(0, kHeight));
    back.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    back.setColorAt(1, QColor(0xe6, 0xec, 0xf3));
    p.fillRect(image.rect(), back);

    DrawPad(p);

    // Left column: shoulders, D-pad, left stick. Right column: shoulders, face buttons, right
    // stick. Top: the two middle buttons.
    const int left_x = 6;
    const int left_w = 178;
    const int right_x = kContentRight - 172;
    const int right_w = 172;
    const std::vector<Callout> callouts = {
        {QRect(40, 8, 244, 30),
         PadPicture::tr("按钮9"),
         {PadPicture::tr("显示地面物品（功能键）")},
         QPoint(299, 38),
         QPoint(299, 158)},
        {QRect(326, 8, 132, 30),
         PadPicture::tr("按钮10"),
         {PadPicture::tr("Esc 键")},
         QPoint(341, 38),
         QPoint(341, 158)},
        {QRect(left_x, 56, left_w, 30),
         PadPicture::tr("按钮7"),
         {PadPicture::tr("空格：关闭对话")},
         QPoint(left_x + left_w, 71),
         QPoint(236, 92)},
        {QRect(left_x, 94, left_w, 30),
         PadPicture::tr("按钮5"),
         {PadPicture::tr("鼠标左键")},
         QPoint(left_x + left_w, 109),
         QPoint(220, 114)},
        {QRect(left_x, 136, left_w, 104),
         U(""),
         {PadPicture::tr("十字键"), PadPicture::tr("↑  回城"), PadPicture::tr("←  技能窗口"),
          PadPicture::tr("→  物品窗口"), PadPicture::tr("↓  解锁右摇杆区域")},
         QPoint(left_x + left_w, 184),
         QPoint(221, 178)},
        {QRect(left_x, 252, left_w, 48),
         U(""),
         {PadPicture::tr("左摇杆：移动"), PadPicture::tr("按下：切换视角")},
         QPoint(left_x + left_w, 270),
         QPoint(263, 246)},
        {QRect(right_x, 56, right_w, 30),
         PadPicture::tr("按钮8"),
         {PadPicture::tr("生命药水")},
         QPoint(right_x, 71),
         QPoint(404, 92)},
        {QRect(right_x, 94, right_w, 30),
         PadPicture::tr("按钮6"),
         {PadPicture::tr("鼠标右键")},
         QPoint(right_x, 109),
         QPoint(420, 114)},
        {QRect(right_x, 148, right_w, 48),
         U(""),
         {PadPicture::tr("按钮1～4"), PadPicture::tr("技能快捷键 1～4")},
         QPoint(right_x, 172),
         QPoint(430, 178)},
        {QRect(right_x, 228, right_w, 66),
         U(""),
         {PadPicture::tr("右摇杆：攻击方向"), PadPicture::tr("按↓解锁后控制鼠标"),
          PadPicture::tr("按下：大地图")},
         QPoint(right_x, 252),
         QPoint(377, 246)},
    };
    for (const Callout& c : callouts) {
        DrawCallout(p, c);
    }

    DrawChords(p);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // quillom-padpicture [--lang=zh|en] OUTPUT.png
    std::optional<quillom::Language> language = quillom::Language::kChinese;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lang=", 7) == 0) {
            language = quillom::LanguageNamed(argv[i] + 7);
        } else if (output == nullptr) {
            output = argv[i];
        } else {
            output = nullptr;
            break;
        }
    }
    if (output == nullptr || !language) {
        std::fprintf(stderr, "usage: quillom-padpicture [--lang=zh|en] OUTPUT.png\n");
        return 2;
    }
    // Fonts need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (!quillom::UseLanguage(*language)) {
        std::fprintf(stderr, "quillom-padpicture: the translation cannot be loaded\n");
        return 1;
    }
    const QImage image = DrawPicture();
    if (overflow) {
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(output), "PNG")) {
        std::fprintf(stderr, "quillom-padpicture: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
