// SPDX-License-Identifier: GPL-3.0-or-later
// The window as laid out: places and sizes, kinds, captions, fonts, colours and visibility of
// the controls, the 32 grid lines built at start-up, and the window's own size and caption.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "form_fixture.h"
#include "mainwindow/app_icon.h"
#include "mainwindow/stick_preview.h"
#include "mainwindow/widgets.h"

namespace quillom::test {
namespace {

using Layout = FormTest;

// Where (0, 0) of a control's container lies: the window, Frame1, or inside the border of a
// picture box.
QRect PlaceInContainer(const QWidget* w) {
    // Qt measures a child from its parent's outer corner, border included, while the table below
    // counts from inside the border of Picture3. Subtracting the corner of the contents rectangle
    // bridges the two: with a border of 2 pixels, a child at (605, 3) would be reported as (603,
    // 1). Children of other parents are returned as Qt gives them.
    QRect g = w->geometry();
    if (auto* frame = qobject_cast<const QFrame*>(w->parentWidget());
        frame != nullptr && frame->objectName() == QLatin1String("Picture3")) {
        g.translate(-frame->contentsRect().topLeft());
    }
    return g;
}

// One expected control. The name and container are Qt object names, and x and y count from the
// container, not from the window: a control at (16, 24) in Frame1 appears at (24, 72) in the
// window, as Frame1 itself sits at (8, 48).
struct Placed {
    const char* name;
    const char* container; // "" for the window
    const char* kind;      // Qt class name
    int x, y, w, h;
    const char* caption; // nullptr: not checked
};

// The array elements of the button grid are not listed here, because their places follow from a
// formula, checked in a test of their own. A null caption means the text is not compared, while an
// empty one demands an empty text, as for the two lamps.
const Placed kPlaced[] = {
    {"Label3", "", "QLabel", 8, 5, 161, 17, "选择使用的手柄"},
    {"ComboJoy", "", "QComboBox", 8, 24, 161, 20, nullptr},
    {"Command3", "", "QPushButton", 176, 16, 73, 25, "重新检测"},
    {"Command4", "", "QPushButton", 264, 16, 73, 25, "使用说明"},
    {"Frame1", "", "quillom::FrameBox", 8, 48, 337, 505, nullptr},
    {"Option1", "Frame1", "QRadioButton", 16, 24, 193, 17, "使用左边摇杆控制移动"},
    {"Option2", "Frame1", "QRadioButton", 176, 24, 145, 17, "使用右边摇杆控制移动"},
    {"Picture1", "Frame1", "quillom::StickPreview", 32, 48, 97, 97, nullptr},
    {"Picture2", "Frame1", "quillom::StickPreview", 192, 48, 97, 97, nullptr},
    {"CheckZ1", "Frame1", "QCheckBox", 48, 152, 73, 17, "轴互换"},
    {"CheckZ2", "Frame1", "QCheckBox", 184, 152, 65, 17, "轴互换"},
    {"CheckRU", "Frame1", "QCheckBox", 256, 152, 65, 17, "扩展轴"},
    {"Label4", "Frame1", "quillom::BorderLabel", 8, 176, 321, 25,
     "状态：左轴控制移动，右轴控制攻击方向"},
    {"Line1", "Frame1", "quillom::LineWidget", 0, 208, 337, 1, nullptr},
    {"TextKup", "Frame1", "quillom::KeyBox", 64, 216, 25, 18, nullptr},
    {"Shapepov(1)", "Frame1", "quillom::ShapeWidget", 64, 240, 25, 26, nullptr},
    {"Shapepov(4)", "Frame1", "quillom::ShapeWidget", 40, 264, 26, 25, nullptr},
    {"Shape3", "Frame1", "quillom::ShapeWidget", 68, 268, 17, 17, nullptr},
    {"Shapepov(2)", "Frame1", "quillom::ShapeWidget", 87, 264, 26, 25, nullptr},
    {"Shapepov(3)", "Frame1", "quillom::ShapeWidget", 64, 287, 25, 26, nullptr},
    {"TextkLeft", "Frame1", "quillom::KeyBox", 8, 264, 25, 25, nullptr},
    {"TextkRight", "Frame1", "quillom::KeyBox", 120, 264, 25, 25, nullptr},
    {"LabelMsST", "Frame1", "quillom::BorderLabel", 40, 317, 81, 17, "切换锁定鼠标"},
    {"TextKdown", "Frame1", "quillom::KeyBox", 64, 317, 25, 18, nullptr},
    {"CheckSZYD", "Frame1", "QCheckBox", 8, 335, 151, 19, "用十字键控制移动"},
    {"Line4", "Frame1", "quillom::LineWidget", 160, 208, 1, 153, nullptr},
    {"Label2", "Frame1", "QLabel", 168, 216, 70, 19, "跟随鼠标键"},
    {"TextKeyGS", "Frame1", "quillom::KeyBox", 240, 216, 33, 18, nullptr},
    {"TextKeyCX", "Frame1", "quillom::KeyBox", 128, 216, 23, 18, nullptr},
    {"Command1", "Frame1", "QPushButton", 168, 240, 65, 25, nullptr},
    {"Label5", "Frame1", "QLabel", 240, 240, 84, 19, "模拟鼠标左键"},
    {"Command2", "Frame1", "QPushButton", 168, 264, 65, 25, nullptr},
    {"Label6", "Frame1", "QLabel", 240, 264, 84, 19, "模拟鼠标右键"},
    {"CheckYc", "Frame1", "QCheckBox", 168, 293, 121, 19, "远程英雄模式"},
    {"CheckAutoa", "Frame1", "QCheckBox", 168, 315, 121, 19, "摇杆自动攻击"},
    {"CheckMouseHide", "Frame1", "QCheckBox", 168, 336, 151, 19, "不进入游戏也模拟"},
    {"Line5", "Frame1", "quillom::LineWidget", 0, 360, 337, 1, nullptr},
    {"Label1", "Frame1", "QLabel", 8, 368, 56, 19, "鼠标速度"},
    {"HScrollMouseSpeed", "Frame1", "QScrollBar", 72, 368, 201, 20, nullptr},
    {"TextMsPeed", "Frame1", "QLineEdit", 280, 368, 33, 20, nullptr},
    {"Line2", "Frame1", "quillom::LineWidget", 0, 392, 337, 1, nullptr},
    {"Label10", "Frame1", "QLabel", 8, 400, 56, 19, "移动死区"},
    {"HScrollWaklL", "Frame1", "QScrollBar", 72, 400, 201, 20, nullptr},
    {"TextWalkL", "Frame1", "QLineEdit", 280, 400, 33, 20, nullptr},
    {"Line6", "Frame1", "quillom::LineWidget", 0, 427, 337, 1, nullptr},
    {"Label7", "Frame1", "QLabel", 8, 432, 56, 19, "攻击距离"},
    {"HScroll1", "Frame1", "QScrollBar", 72, 432, 201, 20, nullptr},
    {"TextGjjl", "Frame1", "QLineEdit", 280, 432, 33, 20, nullptr},
    {"LabelInf", "Frame1", "quillom::BorderLabel", 8, 456, 321, 39, nullptr},
    {"Shape6", "", "quillom::ShapeWidget", 360, 48, 361, 465, nullptr},
    {"Line3", "", "quillom::LineWidget", 536, 48, 1, 465, nullptr},
    {"Line7", "", "quillom::LineWidget", 360, 480, 361, 1, nullptr},
    {"LabKn2", "", "QLabel", 368, 488, 49, 18, "其他键1"},
    {"LabKS2", "", "quillom::Lamp", 424, 488, 17, 17, ""},
    {"TextK2", "", "quillom::KeyBox", 448, 488, 41, 18, nullptr},
    {"LabKn3", "", "QLabel", 560, 488, 49, 18, "其他键2"},
    {"LabKS3", "", "quillom::Lamp", 616, 488, 17, 17, ""},
    {"TextK3", "", "quillom::KeyBox", 640, 488, 41, 18, nullptr},
    {"CommandClear", "", "QPushButton", 368, 520, 105, 25, "清空自定设置"},
    {"CommandDef", "", "QPushButton", 512, 520, 73, 25, "恢复默认"},
    {"CommandSave", "", "QPushButton", 632, 520, 73, 25, "保存设置"},
    // The prompt, moved by start-up; its contents count from inside its border.
    {"Picture3", "", "QFrame", 50, 220, 625, 145, nullptr},
    {"Label9", "Picture3", "quillom::ClickLabel", 603, 1, 17, 16, "×"},
    {"LabelTs", "Picture3", "QLabel", 104, 56, 369, 25, nullptr},
};

TEST_F(Layout, ControlsSitWhereTheDesignPutsThem) {
    Start();
    for (const Placed& p : kPlaced) {
        SCOPED_TRACE(p.name);
        QWidget* w = Get(p.name);
        // Compares the exact class name, namespace included, so a subclass or a plain Qt widget in
        // place of the form's own type fails, where a qobject_cast might let it through.
        EXPECT_STREQ(w->metaObject()->className(), p.kind);
        const QString container = QString::fromUtf8(p.container);
        // An empty container stands for the form itself, whose object name is "MainForm". The
        // parent matters beyond the position: it decides what the control is clipped by and hidden
        // with.
        EXPECT_EQ(w->parentWidget()->objectName(),
                  container.isEmpty() ? QStringLiteral("MainForm") : container);
        EXPECT_EQ(PlaceInContainer(w), QRect(p.x, p.y, p.w, p.h));
        if (p.caption != nullptr) {
            EXPECT_EQ(TextOf(p.name), p.caption);
        }
    }
}

// Kept out of the table because its width has no fixed number: it depends on the face that the
// machine has for the font. Only the position is constant, and the width is measured again here
// with the label's own metrics.
TEST_F(Layout, Label8IsSizedToItsText) {
    Start();
    auto* l = Get<QLabel>("Label8");
    EXPECT_EQ(l->text().toStdString(), "自定义手柄按键模拟键盘绑定  (Del键删除绑定)");
    EXPECT_EQ(l->pos(), QPoint(360, 24));
    EXPECT_EQ(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
    EXPECT_EQ(Get<FrameBox>("Frame1")->Caption().toStdString(), "选择移动/攻击");
}

// The grid fills row by row, not column by column: even elements go left, odd ones right. Element
// 5 is on the right in row 5 / 2 = 2, at 56 + 26 * 2 = 108, and reads as button 6. The last row
// starts at 56 + 26 * 15 = 446, which keeps it above Line7 at 480.
TEST_F(Layout, GridHasThirtyTwoLinesInTwoColumns) {
    Start();
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        const bool right = i % 2 == 1;
        const int top = 56 + 26 * (i / 2);
        const std::string n = "(" + std::to_string(i) + ")";
        auto* name = Get<QLabel>("LabKn" + n);
        auto* lamp = Get<Lamp>("LabKS" + n);
        auto* box = Get<KeyBox>("TextK" + n);
        auto* check = Get<QCheckBox>("CheckAT" + n);
        // The right column is the left one moved by 184 pixels, for all four controls of a line:
        // 368 to 552, 408 to 592, 432 to 616, 480 to 664.
        EXPECT_EQ(name->geometry(), QRect(right ? 552 : 368, top, 49, 18));
        EXPECT_EQ(lamp->geometry(), QRect(right ? 592 : 408, top, 17, 17));
        EXPECT_EQ(box->geometry(), QRect(right ? 616 : 432, top, 41, 18));
        EXPECT_EQ(check->geometry(), QRect(right ? 664 : 480, top, 49, 17));
        EXPECT_EQ(name->text().toStdString(), "按键" + std::to_string(i + 1));
        EXPECT_EQ(check->text().toStdString(), "自动");
        EXPECT_TRUE(lamp->text().isEmpty());
        EXPECT_EQ(lamp->BackColour(), QColor(255, 255, 255));
        // The casts give the list a single element type, which the compiler cannot work out from
        // four different pointer types.
        for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(lamp),
                           static_cast<QWidget*>(box), static_cast<QWidget*>(check)}) {
            EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
            // The grid's controls belong to the form and not to Shape6, the rectangle drawn around
            // them, so their positions are window positions.
            EXPECT_EQ(w->parentWidget(), form.get());
        }
        // Every element carries the settings of element 0.
        EXPECT_EQ(name->font(), Get<QLabel>("LabKn(0)")->font());
        EXPECT_EQ(check->font(), Get<QCheckBox>("CheckAT(0)")->font());
    }
    // Element 31 is the last; one more would have no pad button behind it.
    EXPECT_EQ(form->findChild<QWidget*>("LabKn(32)"), nullptr);
}

TEST_F(Layout, WindowIsFixedWithCaptionIconAndNoMaximiseBox) {
    Start();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillom_V1.07"));
    // 11050 / 15 is 736.67, so the width is rounded to the nearest pixel and not cut down to 736.
    EXPECT_FALSE(form->windowIcon().isNull());
    // 11050 twips at 15 to the pixel, and 556 pixels high.
    EXPECT_EQ(form->size(), QSize(737, 556));
    // Equal limits are what stop the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // A width set later must move those limits as well, since Qt holds a widget within its minimum
    // and maximum size. 15315 / 15 is exactly 1021.
    form->SetWidthTwips(15315);
    EXPECT_EQ(form->width(), 1021);
}

TEST_F(Layout, FontsFollowTheKindOfText) {
    Start();
    struct Case {
        const char* name;
        const char* family;
        double points;
        bool bold;
    };
    const Case cases[] = {
        {"Command3", "微软雅黑", 10.5, true},    {"CheckZ1", "微软雅黑", 10.5, true},
        {"Option1", "微软雅黑", 10.5, true},     {"Frame1", "微软雅黑", 10.5, true},
        {"Label3", "微软雅黑", 10.5, true},      {"Label8", "微软雅黑", 10.5, true},
        {"CheckAT(17)", "微软雅黑", 10.5, true}, {"LabKn(0)", "微软雅黑", 9, true},
        {"LabKn(31)", "微软雅黑", 9, true},      {"LabKn2", "微软雅黑", 9, true},
        {"LabelInf", "微软雅黑", 9, true},       {"LabelTs", "微软雅黑", 12, true},
        {"Label9", "宋体", 10.5, true},          {"TextK(3)", "微软雅黑", 9, false},
        {"TextKup", "微软雅黑", 9, false},       {"LabelMsST", "微软雅黑", 9, false},
        {"TextGjjl", "微软雅黑", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // family() returns the name that was asked for, even when the machine lacks that font and
        // another face is drawn. The glyph check at the end of the loop is what looks at the face
        // really used: 0x952E is 键, which appears in the name of each pad button.
        const QFont f = Get(c.name)->font();
        EXPECT_EQ(f.family(), QString::fromUtf8(c.family));
        EXPECT_EQ(f.bold(), c.bold);
        // The design's size, or a smaller one where the stand-in face would cut a text the
        // control shows in the design's (text_fit_test checks that every text fits).
        EXPECT_LE(f.pointSizeF(), c.points);
        // Allows a shrink of up to 2 points: a 10.5-point caption may come down to 8.5 but no
        // further.
        EXPECT_GE(f.pointSizeF(), c.points - 2.0);
        // Whatever face stands in for the family has the Chinese glyphs.
        EXPECT_TRUE(QFontMetrics(f).inFont(QChar(0x952E))) << QFontInfo(f).family().toStdString();
    }
}

// Colours are read from the palette or from the widgets' own getters, not from pixels, so this
// test does not depend on how a style paints them. WindowRendersWithItsTexts covers the painted
// result.
TEST_F(Layout, ColoursTooltipsAndHiddenParts) {
    Start();
    EXPECT_EQ(Get("Frame1")->palette().color(QPalette::Window), QColor(224, 224, 224));
    EXPECT_TRUE(Get("Frame1")->autoFillBackground());
    EXPECT_EQ(Get("Picture3")->palette().color(QPalette::Window), QColor(255, 255, 192));
    // The four direction shapes are numbered from 1, unlike the grid's arrays, which start at 0.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Get<ShapeWidget>("Shapepov(" + std::to_string(i) + ")")->FillColour(),
                  QColor(192, 192, 192));
    }
    EXPECT_EQ(Get<ShapeWidget>("Shape3")->FillColour(), QColor(192, 192, 192));
    EXPECT_FALSE(Get<ShapeWidget>("Shape6")->Filled());
    EXPECT_EQ(Get<LineWidget>("Line1")->Colour(), QColor(128, 128, 128));
    EXPECT_EQ(Get<LineWidget>("Line4")->Colour(), QColor(192, 192, 192));
    EXPECT_EQ(Get<Lamp>("LabKS2")->BackColour(), QColor(255, 255, 255));
    const QWidget* lock = Get("LabelMsST");
    // Compared with the palette's own Base colour and not with fixed white, so the label has to
    // match the background of the text boxes under whatever palette is in use.
    EXPECT_EQ(lock->palette().color(QPalette::Window), lock->palette().color(QPalette::Base));
    EXPECT_TRUE(Get<QLabel>("LabelMsST")->alignment().testFlag(Qt::AlignHCenter));
    // The box is 97 pixels high, so 4 of them go to the border, 2 at the top and 2 at the bottom.
    EXPECT_EQ(Get<StickPreview>("Picture1")->InnerHeight(), 93);

    EXPECT_EQ(Get("CheckZ2")->toolTip().toStdString(), "当右摇杆左右上下颠倒时勾选");
    EXPECT_EQ(Get("CheckRU")->toolTip().toStdString(), "当右摇杆上下或者左右无效时勾选");
    // Of the two boxes only the left one refuses typing. Both still bind a released key, as
    // binding does not go through the text.
    EXPECT_TRUE(Get<QLineEdit>("TextkLeft")->isReadOnly());
    EXPECT_FALSE(Get<QLineEdit>("TextkRight")->isReadOnly());
    for (const char* value_box : {"TextMsPeed", "TextWalkL", "TextGjjl"}) {
        EXPECT_TRUE(Get<QLineEdit>(value_box)->isReadOnly()) << value_box;
    }
    EXPECT_FALSE(Get<QComboBox>("ComboJoy")->isEditable());

    EXPECT_TRUE(Get("TextKeyCX")->isHidden());
    // TextKdown and LabelMsST overlap, both starting at y = 317, so at start-up one is hidden and
    // the other shown in its place.
    EXPECT_TRUE(Get("TextKdown")->isHidden());
    EXPECT_FALSE(Get("LabelMsST")->isHidden());
    EXPECT_TRUE(Get("Picture3")->isHidden());
    // isHidden() reports a widget's own flag, not whether it can be seen. The close mark is not
    // hidden itself and appears together with Picture3, without being shown separately.
    EXPECT_FALSE(Get("Label9")->isHidden());
}

// The limits are the values a user can reach by dragging, so a change here changes what can end up
// in the settings. The page step is the jump made by a click beside the slider, the single step
// the one made by the arrows.
TEST_F(Layout, ScrollBarsHaveTheirRangesAndSteps) {
    Start();
    struct Case {
        const char* name;
        int min, max, page;
    };
    // The walk-radius bar has its lasting range once the profile is shown.
    const Case cases[] = {
        {"HScroll1", 10, 100, 20}, {"HScrollMouseSpeed", 5, 30, 10}, {"HScrollWaklL", 24, 140, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = Get<QScrollBar>(c.name);
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(bar->minimum(), c.min);
        EXPECT_EQ(bar->maximum(), c.max);
        EXPECT_EQ(bar->singleStep(), 1);
        EXPECT_EQ(bar->pageStep(), c.page);
    }
}

// A render of the whole window: the frame's grey, the white lamps and drawing surfaces, and
// dark pixels where the Chinese captions are. Saved as a PNG when QUILLOM_SCREENSHOT_DIR is set.
TEST_F(Layout, WindowRendersWithItsTexts) {
    // grab() paints the form into a pixmap, so the check needs no visible screen. Coordinates from
    // here on are window coordinates.
    Start();
    const QImage image = form->grab().toImage();
    ASSERT_EQ(image.size(), QSize(737, 556));
    // Both pictures are for a person to look at; the test does not check whether saving them
    // worked.
    if (const QByteArray out = qgetenv("QUILLOM_SCREENSHOT_DIR"); !out.isEmpty()) {
        image.save(QString::fromLocal8Bit(out) + "/mainwindow.png");
        QuillomIconImage(128).save(QString::fromLocal8Bit(out) + "/icon.png");
    }
    // Each sum is a control's corner plus an offset into it. Frame1 starts at (8, 48), so this is
    // (12, 298), near its left edge, where none of the listed controls lies.
    EXPECT_EQ(image.pixelColor(8 + 4, 48 + 250), QColor(224, 224, 224));           // inside Frame1
    EXPECT_EQ(image.pixelColor(408 + 8, 56 + 8), QColor(255, 255, 255));           // LabKS(0)
    // Picture1 sits at (32, 48) inside Frame1, so the offsets of both are added before going 10
    // pixels in: (50, 106).
    EXPECT_EQ(image.pixelColor(8 + 32 + 10, 48 + 48 + 10), QColor(255, 255, 255)); // Picture1
    // Counts pixels darker than grey 100 in a rectangle. QRect's right() and bottom() are the last
    // pixels inside it (left + width - 1), hence the <= in both loops; the rectangle must lie
    // within the image.
    auto dark_pixels_in = [&image](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                n += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        return n;
    };
    // The minimum counts are low on purpose: they tell drawn text from an empty area without tying
    // the test to one font's exact shapes.
    EXPECT_GT(dark_pixels_in(QRect(8, 5, 100, 17)), 40);     // "选择使用的手柄"
    EXPECT_GT(dark_pixels_in(QRect(368, 56, 40, 18)), 30);   // "按键1"
    EXPECT_GT(dark_pixels_in(QRect(370, 520, 100, 25)), 40); // "清空自定设置"
}

} // namespace
} // namespace quillom::test
