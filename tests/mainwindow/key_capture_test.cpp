// Key names for every code, the key a Qt event stands for, and binding by releasing a key in
// a key box (Delete unbinds in the grid only).
#include <QLineEdit>
#include <QTest>

#include <map>

#include "form_fixture.h"
#include "mainwindow/key_names.h"
#include "mainwindow/virtual_key.h"
#include "mainwindow/widgets.h"

namespace quillom::testing_support {
namespace {

// The table written out independently of the implementation.
std::map<int, std::string> ExpectedNames() {
    std::map<int, std::string> m = {
        {1, "鼠标左键"},
        {2, "鼠标右键"},
        {3, "CANCEL键"},
        {4, "鼠标中键"},
        {8, "BACKSPACE键"},
        {9, "TAB键"},
        {12, "CLEAR键"},
        {13, "ENTER键"},
        {16, "SHIFT键"},
        {17, "CTRL键"},
        {18, "MENU键"},
        {19, "PAUSE键"},
        {20, "CAPS LOCK键"},
        {27, "ESC键"},
        {32, "SPACEBAR键"},
        {33, "PAGE UP键"},
        {34, "PAGE DOWN键"},
        {35, "END键"},
        {36, "HOME键"},
        {37, "LEFT ARROW键"},
        {38, "UP ARROW键"},
        {39, "RIGHT ARROW键"},
        {40, "DOWN ARROW键"},
        {41, "SELECT键"},
        {42, "PRINT SCREEN键"},
        {43, "EXECUTE键"},
        {44, "SNAPSHOT键"},
        {45, "INSERT键"},
        {46, "DELETE键"},
        {47, "HELP键"},
        {106, "MULTIPLICATION SIGN (*)键"},
        {107, "PLUS SIGN (+)键"},
        {108, "ENTER键"},
        {109, "MINUS SIGN (-)键"},
        {110, "DECIMAL POINT (.)键"},
        {111, "DIVISION SIGN (/)键"},
        {144, "NUM LOCK键"},
        {192, "~键"},
        {48, "0键"},
        {57, "9键"},
        {53, "5键"},
        {65, "A键"},
        {77, "M键"},
        {90, "Z键"},
        {96, "小0键"},
        {101, "小5键"},
        {105, "小9键"},
        {112, "F1键"},
        {121, "F10键"},
        {127, "F16键"},
    };
    for (int c = 48; c <= 57; ++c) {
        m.emplace(c, std::string(1, char(c)) + "键");
    }
    for (int c = 65; c <= 90; ++c) {
        m.emplace(c, std::string(1, char(c)) + "键");
    }
    for (int c = 96; c <= 105; ++c) {
        m.emplace(c, "小" + std::string(1, char('0' + c - 96)) + "键");
    }
    for (int c = 112; c <= 127; ++c) {
        m.emplace(c, "F" + std::to_string(c - 111) + "键");
    }
    return m;
}

TEST(KeyName, EveryCodeHasItsTableText) {
    const std::map<int, std::string> expected = ExpectedNames();
    EXPECT_EQ(expected.size(), 100u);
    for (int code = 0; code < 256; ++code) {
        const auto it = expected.find(code);
        EXPECT_EQ(KeyName(code), it == expected.end() ? "" : it->second) << code;
    }
    for (int64_t outside : {int64_t(-1), int64_t(256), int64_t(1000), int64_t(INT32_MIN),
                            int64_t(INT32_MAX), int64_t(65 + 65536)}) {
        EXPECT_EQ(KeyName(outside), "") << outside;
    }
}

TEST(VirtualKey, QtKeysGiveTheirWindowsCodes) {
    struct Case {
        int key;
        bool keypad;
        int32_t vk;
    };
    const Case cases[] = {
        {Qt::Key_A, false, 65},        {Qt::Key_Z, false, 90},
        {Qt::Key_0, false, 48},        {Qt::Key_7, true, 103},
        {Qt::Key_F1, false, 112},      {Qt::Key_F16, false, 127},
        {Qt::Key_Delete, false, 46},   {Qt::Key_Shift, false, 16},
        {Qt::Key_Control, false, 17},  {Qt::Key_Alt, false, 18},
        {Qt::Key_Return, false, 13},   {Qt::Key_Enter, true, 13},
        {Qt::Key_Space, false, 32},    {Qt::Key_Escape, false, 27},
        {Qt::Key_Tab, false, 9},       {Qt::Key_Left, false, 37},
        {Qt::Key_Down, false, 40},     {Qt::Key_PageUp, false, 33},
        {Qt::Key_Home, true, 36},      {Qt::Key_Asterisk, true, 106},
        {Qt::Key_Plus, true, 107},     {Qt::Key_Minus, true, 109},
        {Qt::Key_Period, true, 110},   {Qt::Key_Slash, true, 111},
        {Qt::Key_Minus, false, 189},   {Qt::Key_Semicolon, false, 186},
        {Qt::Key_Exclam, false, 49},   {Qt::Key_QuoteLeft, false, 192},
        {Qt::Key_NumLock, false, 144}, {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.keypad), c.vk) << std::hex << c.key;
    }
}

TEST(VirtualKey, NativeFieldsComeFirstWhereThePlatformFillsThem) {
    // Shift+1 on a US keyboard under X11: keysym "exclam" (0x21) on keycode 10.
    const QKeyEvent shift_1(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0x21, 0);
    EXPECT_EQ(VirtualKeyOf(shift_1, NativeKeys::None), 49);
#if defined(QUILLOM_WITH_KEYSYM_TABLE)
    EXPECT_EQ(VirtualKeyOf(shift_1, NativeKeys::X11Keysym), 49);
    // Keypad Enter (KP_Enter) reports 13; Shift_R the generic 16.
    const QKeyEvent kp_enter(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier, 104, 0xff8d, 0);
    EXPECT_EQ(VirtualKeyOf(kp_enter, NativeKeys::X11Keysym), 13);
    const QKeyEvent shift_r(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 62, 0xffe2, 0);
    EXPECT_EQ(VirtualKeyOf(shift_r, NativeKeys::X11Keysym), 16);
    // A semicolon key on a layout that prints something else there still binds 186.
    const QKeyEvent odiaeresis(QEvent::KeyRelease, 0xd6, Qt::NoModifier, 47, 0xf6, 0);
    EXPECT_EQ(VirtualKeyOf(odiaeresis, NativeKeys::X11Keysym), 186);
#endif
    // On Windows the native virtual key is the code.
    const QKeyEvent windows(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 30, 0xBA, 0);
    EXPECT_EQ(VirtualKeyOf(windows, NativeKeys::WindowsVirtualKey), 0xBA);
    EXPECT_EQ(VirtualKeyOf(windows, NativeKeys::None), 65);
    EXPECT_EQ(NativeKeysOfPlatform(), NativeKeys::None); // the tests' offscreen platform
}

using KeyCapture = FormTest;

TEST_F(KeyCapture, DeleteUnbindsAGridButtonButBindsElsewhere) {
    Start();
    auto* grid = Get<KeyBox>("TextK(4)");
    QTest::keyRelease(grid, Qt::Key_F5);
    EXPECT_EQ(state.ButtonKeys[5], 116);
    EXPECT_EQ(grid->text().toStdString(), "F5键");
    EXPECT_EQ(grid->toolTip().toStdString(), "F5键");
    QTest::keyRelease(grid, Qt::Key_Delete);
    EXPECT_EQ(state.ButtonKeys[5], -1);
    EXPECT_EQ(grid->text(), QString());
    EXPECT_EQ(grid->toolTip(), QString());

    auto* up = Get<KeyBox>("TextKup");
    QTest::keyRelease(up, Qt::Key_Delete);
    EXPECT_EQ(state.PovUpKey, 46);
    EXPECT_EQ(up->text().toStdString(), "DELETE键");
    EXPECT_EQ(up->toolTip().toStdString(), "DELETE键");
}

TEST_F(KeyCapture, EachBoxBindsItsOwnField) {
    Start();
    struct Case {
        const char* box;
        int32_t MapperState::*field;
    };
    const Case cases[] = {
        {"TextKup", &MapperState::PovUpKey},     {"TextKdown", &MapperState::PovDownKey},
        {"TextkLeft", &MapperState::PovLeftKey}, {"TextkRight", &MapperState::PovRightKey},
        {"TextKeyGS", &MapperState::FollowKey},  {"TextKeyCX", &MapperState::SpareKey},
        {"TextK2", &MapperState::TriggerKey1},   {"TextK3", &MapperState::TriggerKey2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Get<KeyBox>(c.box)->ReleaseVirtualKey(90);
        EXPECT_EQ(state.*c.field, 90);
        EXPECT_EQ(TextOf(c.box), "Z键");
    }
    for (int i = 0; i < 32; ++i) {
        Get<KeyBox>("TextK(" + std::to_string(i) + ")")->ReleaseVirtualKey(112 + i % 16);
        EXPECT_EQ(state.ButtonKeys[i + 1], 112 + i % 16) << i;
    }
}

TEST_F(KeyCapture, LastReleasedKeyWinsAndUnnamedKeysBindWithAnEmptyBox) {
    Start();
    auto* box = Get<KeyBox>("TextK(0)");
    // Shift held while A goes down and up; Qt Test's own helpers would let go of Shift
    // together with A, so the events are sent one by one.
    auto send = [box](QEvent::Type type, int key, Qt::KeyboardModifiers mods, const char* text) {
        QKeyEvent e(type, key, mods, QString::fromLatin1(text));
        QApplication::sendEvent(box, &e);
    };
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "");
    send(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    send(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
    EXPECT_EQ(state.ButtonKeys[1], 65);
    EXPECT_EQ(box->text().toStdString(), "A键");
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, "");
    EXPECT_EQ(state.ButtonKeys[1], 16);
    EXPECT_EQ(box->text().toStdString(), "SHIFT键");

    QTest::keyRelease(box, Qt::Key_Semicolon);
    EXPECT_EQ(state.ButtonKeys[1], 186);
    EXPECT_EQ(box->text(), QString());

    QTest::keyRelease(box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(state.ButtonKeys[1], 13);
    EXPECT_EQ(box->text().toStdString(), "ENTER键");
}

TEST_F(KeyCapture, TypingShowsOnlyUntilTheRelease) {
    Start();
    auto* box = Get<KeyBox>("TextKeyGS");
    box->setFocus();
    box->selectAll();
    QTest::keyPress(box, Qt::Key_Q, Qt::NoModifier);
    EXPECT_EQ(box->text(), QStringLiteral("q"));
    QTest::keyRelease(box, Qt::Key_Q);
    EXPECT_EQ(box->text().toStdString(), "Q键");
    EXPECT_EQ(state.FollowKey, 81);

    // The read-only box takes no typing but binds all the same.
    auto* left = Get<QLineEdit>("TextkLeft");
    QTest::keyClick(left, Qt::Key_X);
    EXPECT_EQ(left->text().toStdString(), "X键");
    EXPECT_EQ(state.PovLeftKey, 88);
}

TEST_F(KeyCapture, TabBindsInsteadOfMovingTheFocus) {
    Start();
    auto* box = Get<KeyBox>("TextK(11)");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(state.ButtonKeys[12], 9);
    EXPECT_EQ(box->text().toStdString(), "TAB键");
    EXPECT_EQ(form->focusWidget(), box);
}

TEST_F(KeyCapture, AutoRepeatedReleasesDoNotBind) {
    Start();
    auto* box = Get<KeyBox>("TextK(1)");
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(box, &repeat);
    EXPECT_EQ(state.ButtonKeys[2], 50);
}

} // namespace
} // namespace quillom::testing_support
