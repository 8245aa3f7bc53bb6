// SPDX-License-Identifier: GPL-3.0-or-later
// The help window FormInf: its text, its frame and placement, one window per owner, a fresh
// build after every close, and an owner that keeps working while it is open.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

#include "offscreen_app.h"
#include "sidewindows/form_inf.h"

namespace quillom {
namespace {

// The texts as the help window must show them, typed in independently of the program's copy.
// clang-format off
const std::array<const char*, 14> kExpectedTexts = {
    "1.请在暗黑3控制设置界面里，把“朝游标位置移动”的快捷键设置为“W” 。或把它和软件中“跟随鼠标键”设置成一样。",
    "2.如果进入游戏不能控制，请在视频设置里，把显示模式设置为：”窗口全屏“。",
    "3.请先按手柄上的“MODE”键或“ANALOG”键以打开手柄的摇杆。",
    "4.十字键控制移动模式下，左摇杆控制鼠标无死角。按住B9，按十字键是模拟对应的快捷键。",
    "5.远程英雄模式下，右摇杆自动攻击默认为原地左键攻击，要使用右键技能，必须按右键模拟键。",
    "6.所有按键均可自定义，在文本框中按键盘键就可以自定义。",
    "默认快捷键说明（不同手柄对应的位置不一样）：",
    "手柄方向键↓：切换鼠标锁定。解释：鼠标锁定时，方便控制攻击方向，鼠标解锁时可以全屏移动，方便管理物品技能。",
    "手柄按钮9+左摇杆：变更移动活动半径。（改变移动鼠标死区）",
    "手柄按钮9+右摇杆：变更鼠标活动半径。同推动攻击距离滑块。（改变攻击方向死区）",
    "手柄按钮9+按钮1：切换远程攻击模式。",
    "手柄按钮9+按钮2：切换十字键控制移动模式。",
    "手柄按钮9+按钮6：切换自动攻击。解释：自动攻击指当右摇杆有指向时，自动模拟按住鼠标右键攻击。",
    "手柄按钮9+按钮5：以当前鼠标位置设置为鼠标活动正中心。当视角改变时一定要重新设置中心。（非常重要）",
};
// clang-format on

// SHA-256 of the 14 texts in UTF-8 joined by CR LF, taken from the reference text.
constexpr char kExpectedSha256[] =
    "d82af41da783129b52f399576e50a026567709d5c986bf0cda7a70f8704b6eca";

QByteArray ExpectedBytes() {
    QByteArray bytes;
    for (std::size_t i = 0; i < kExpectedTexts.size(); ++i) {
        if (i > 0) {
            bytes += "\r\n";
        }
        bytes += kExpectedTexts[i];
    }
    return bytes;
}

TEST(HelpText, IsTheFourteenTextsByteForByte) {
    const QByteArray built = BuildHelpText().toUtf8();
    EXPECT_EQ(built, ExpectedBytes());
    EXPECT_EQ(QCryptographicHash::hash(built, QCryptographicHash::Sha256).toHex(),
              QByteArray(kExpectedSha256));
    EXPECT_EQ(built.count("\r\n"), 13);
    EXPECT_EQ(built.count('\n'), 13);
    EXPECT_TRUE(
        built.endsWith("\xEF\xBC\x88\xE9\x9D\x9E\xE5\xB8\xB8\xE9\x87\x8D\xE8\xA6\x81\xEF\xBC\x89"))
        << "must end directly after （非常重要）";
}

TEST(HelpText, KeepsItsAsciiAndFullWidthCharacters) {
    const QString text = BuildHelpText();
    // Text 1: ASCII W in curly quotes, then an ASCII blank before the ideographic full stop.
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"\u201CW\u201D \u3002")));
    // Text 2: a closing quotation mark before the quoted words and an opening one after them.
    EXPECT_TRUE(
        text.contains(QString::fromUtf16(u"\uFF1A\u201D\u7A97\u53E3\u5168\u5C4F\u201C\u3002")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("1."))) << "ASCII number and full stop";
    // Text 8: the downwards arrow.
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"\u624B\u67C4\u65B9\u5411\u952E\u2193\uFF1A")));
    for (const QChar c : text) {
        // No full-width digits, letters or plus signs, no ASCII comma, colon or brackets.
        EXPECT_FALSE(c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E && c.unicode() != 0xFF0C &&
                     c.unicode() != 0xFF1A && c.unicode() != 0xFF08 && c.unicode() != 0xFF09)
            << "unexpected full-width character U+" << std::hex << static_cast<int>(c.unicode());
        EXPECT_FALSE(c == u',' || c == u':' || c == u'(' || c == u')' || c == u'"')
            << "ASCII punctuation where full-width belongs";
    }
}

// A stand-in for the main window: its size, a button and a timer that must keep working.
class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_.setFixedSize(737, 556);
        owner_.move(400, 200);
        button_ = new QPushButton(QStringLiteral("press"), &owner_);
        button_->setGeometry(10, 10, 80, 25);
        QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
        owner_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_));
    }

    void TearDown() override {
        for (FormInf* form : owner_.findChildren<FormInf*>()) {
            delete form;
        }
    }

    QList<FormInf*> OpenForms() const {
        QList<FormInf*> open;
        for (FormInf* form : owner_.findChildren<FormInf*>()) {
            if (!form->isHidden()) {
                open.append(form);
            }
        }
        return open;
    }

    static QStringList Lines(const FormInf& form) {
        QStringList lines;
        for (QTextBlock b = form.Text1()->document()->begin(); b.isValid(); b = b.next()) {
            lines.append(b.text());
        }
        return lines;
    }

    static QStringList ExpectedLines() {
        QStringList lines;
        for (const char* text : kExpectedTexts) {
            lines.append(QString::fromUtf8(text));
        }
        return lines;
    }

    QWidget owner_;
    QPushButton* button_ = nullptr;
    int clicks_ = 0;
};

TEST_F(HelpWindowTest, OpensAsAFixedToolWindowCentredOverItsOwner) {
    FormInf* form = ShowFormInf(&owner_);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->parentWidget(), &owner_);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("快捷键说明"));
    EXPECT_EQ(form->windowType(), Qt::Tool);
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->windowModality(), Qt::NonModal);
    EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "not resizable";
    EXPECT_EQ(form->frameGeometry().size(), QSize(656, 735));
    // Centred: the same distance to both sides of the owner, up to the odd pixel.
    const QRect owner = owner_.frameGeometry();
    const QRect help = form->frameGeometry();
    EXPECT_LE(std::abs((help.left() - owner.left()) - (owner.right() - help.right())), 1);
    EXPECT_LE(std::abs((help.top() - owner.top()) - (owner.bottom() - help.bottom())), 1);

    // The window's font, or its stand-in, has the Chinese glyphs.
    const QFont font = form->Text1()->font();
    EXPECT_EQ(font.families().value(0), QString::fromUtf8("微软雅黑"));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 10.5);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x5FEB))) << QFontInfo(font).family().toStdString();

    QPlainTextEdit* text1 = form->Text1();
    EXPECT_EQ(text1->geometry(), QRect(8, 8, 641, 225));
    EXPECT_TRUE(text1->isReadOnly());
    EXPECT_EQ(text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(text1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(Lines(*form), ExpectedLines());

    QLabel* image1 = form->Image1();
    EXPECT_EQ(image1->geometry(), QRect(16, 240, 644, 515));
    EXPECT_EQ(image1->pixmap().size(), QSize(644, 515)) << "the picture is compiled in";
}

TEST_F(HelpWindowTest, TypingInTheTextChangesNothing) {
    FormInf* form = ShowFormInf(&owner_);
    form->Text1()->setFocus();
    QTest::keyClicks(form->Text1(), QStringLiteral("abc"));
    QTest::keyClick(form->Text1(), Qt::Key_Return);
    QTest::keyClick(form->Text1(), Qt::Key_Backspace);
    EXPECT_EQ(Lines(*form), ExpectedLines());
}

TEST_F(HelpWindowTest, SecondOpenBringsBackTheSameWindowWithoutRebuildingIt) {
    FormInf* first = ShowFormInf(&owner_);
    // A selection survives only if the text is not built again.
    QTextCursor cursor = first->Text1()->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    first->Text1()->setTextCursor(cursor);

    FormInf* second = ShowFormInf(&owner_);
    EXPECT_EQ(second, first);
    EXPECT_EQ(OpenForms().size(), 1);
    EXPECT_EQ(Lines(*second), ExpectedLines()) << "the text appears once";
    EXPECT_EQ(second->Text1()->textCursor().selectionStart(), 2);
    EXPECT_EQ(second->Text1()->textCursor().selectionEnd(), 5);
}

TEST_F(HelpWindowTest, CloseUnloadsAndReopeningBuildsTheSameTextAgain) {
    QPointer<FormInf> first = ShowFormInf(&owner_);
    ASSERT_TRUE(first->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "closing unloads the window";
    EXPECT_TRUE(OpenForms().isEmpty());

    FormInf* second = ShowFormInf(&owner_);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(OpenForms().size(), 1);
    EXPECT_EQ(Lines(*second), ExpectedLines());
    EXPECT_EQ(second->frameGeometry().size(), QSize(656, 735));
}

TEST_F(HelpWindowTest, ClosedWindowAwaitingDeletionIsNotReused) {
    QPointer<FormInf> first = ShowFormInf(&owner_);
    first->close();
    // Not yet deleted: the next open still builds a new window.
    FormInf* second = ShowFormInf(&owner_);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(OpenForms().size(), 1);
}

TEST_F(HelpWindowTest, OwnerKeepsWorkingWhileItIsOpen) {
    int ticks = 0;
    QTimer timer(&owner_);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    ShowFormInf(&owner_);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::mouseClick(button_, Qt::LeftButton);
    QTest::mouseClick(button_, Qt::LeftButton);
    EXPECT_EQ(clicks_, 2);
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 10; }, 5000));
    EXPECT_EQ(OpenForms().size(), 1);
}

TEST_F(HelpWindowTest, StaysOnTheScreenWhenCentringWouldLiftItsTitleBarOff) {
    // The help window is taller than its owner: centred over an owner at the top of the
    // screen, its title bar would be above the screen.
    owner_.move(600, 10);
    FormInf* form = ShowFormInf(&owner_);
    const QRect owner = owner_.frameGeometry();
    const QRect help = form->frameGeometry();
    EXPECT_EQ(help.top(), form->screen()->availableGeometry().top());
    EXPECT_LE(std::abs((help.left() - owner.left()) - (owner.right() - help.right())), 1);
}

// The "copy diagnostics" button copies what the program finds at the moment of the click, and
// without anything to copy it cannot be clicked.
TEST_F(HelpWindowTest, CopyDiagnosticsPutsTheTextOnTheClipboard) {
    int asked = 0;
    FormInf* form = ShowFormInf(&owner_, [&asked](const std::function<void(const QString&)>& done) {
        ++asked;
        done(QStringLiteral("session: X11 #%1").arg(asked));
    });
    QPushButton* copy = form->CopyDiagnostics();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), QString::fromUtf8("复制诊断信息"));
    EXPECT_EQ(asked, 0) << "made before it was asked for";
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("session: X11 #1"));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("session: X11 #2"));
    // Inside the window, below the text and above the picture.
    EXPECT_TRUE(form->rect().contains(copy->geometry()));
    EXPECT_GT(copy->geometry().top(), form->Text1()->geometry().bottom());

    FormInf without(nullptr);
    EXPECT_FALSE(without.CopyDiagnostics()->isEnabled());
}

// A click while a run is going starts nothing: the button waits, disabled, for the run's answer
// or for its failure (which says why, as text too). The answer of a run whose window has closed
// meanwhile still reaches the clipboard.
TEST_F(HelpWindowTest, CopyDiagnosticsRunsOnceAtATime) {
    std::vector<std::function<void(const QString&)>> runs;
    QPointer<FormInf> form =
        ShowFormInf(&owner_, [&runs](const std::function<void(const QString&)>& done) {
            runs.push_back(done);
        });
    QPushButton* copy = form->CopyDiagnostics();
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(copy->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);
    copy->click();
    emit copy->clicked();
    EXPECT_EQ(runs.size(), 1u) << "a second run while the first goes on";

    runs[0](QStringLiteral("quillom: cannot run 'quillom --diagnose': no such file"));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("quillom: cannot run 'quillom --diagnose': no such file"));
    QTest::mouseClick(copy, Qt::LeftButton);
    ASSERT_EQ(runs.size(), 2u);

    ASSERT_TRUE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(form.isNull());
    runs[1](QStringLiteral("session: X11"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("session: X11"));
}

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    return quillom::test::RunWithOffscreenApplication(argc, argv);
}
