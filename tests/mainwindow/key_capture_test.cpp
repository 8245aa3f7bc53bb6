// SPDX-License-Identifier: GPL-3.0-or-later
// The key a Qt event stands for, and binding by releasing a key in a key box (Delete unbinds
// in the grid only; a key without a code binds nothing).
#include <QLineEdit>
#include <QTest>

#include <map>

#include "form_fixture.h"
#include "mainwindow/virtual_key.h"
#include "mainwindow/widgets.h"

namespace quillom::test {
namespace {

// The keypad flag is part of the question, since Qt uses one key value for both places: Key_Minus
// is 109 on the keypad and 189 on the main block. Shifted characters go back to the key that
// prints them on a US keyboard, so Key_Exclam gives 49, the same as "1". The result 0 means that
// no code exists, which the key boxes treat as nothing to bind.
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

// The last three constructor arguments are the native scan code, native virtual key and native
// modifiers. The second argument of VirtualKeyOf says how to read them; with None they are ignored
// and the Qt key decides.
TEST(VirtualKey, NativeFieldsComeFirstWhereThePlatformFillsThem) {
    // Shift+1 on a US keyboard under X11: keysym "exclam" (0x21) on keycode 10.
    const QKeyEvent shift_1(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0x21, 0);
    EXPECT_EQ(VirtualKeyOf(shift_1, NativeKeys::None), 49);
    EXPECT_EQ(VirtualKeyOf(shift_1, NativeKeys::X11Keysym), 49);
    // Keypad Enter (KP_Enter) reports 13; Shift_R the generic 16.
    const QKeyEvent kp_enter(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier, 104, 0xff8d, 0);
    EXPECT_EQ(VirtualKeyOf(kp_enter, NativeKeys::X11Keysym), 13);
    const QKeyEvent shift_r(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 62, 0xffe2, 0);
    EXPECT_EQ(VirtualKeyOf(shift_r, NativeKeys::X11Keysym), 16);
    // A semicolon key on a layout that prints something else there still binds 186.
    const QKeyEvent odiaeresis(QEvent::KeyRelease, 0xd6, Qt::NoModifier, 47, 0xf6, 0);
    // Neither the Qt key 0xd6 nor the keysym 0xf6 names a semicolon. Keycode 47 is where the
    // semicolon key sits on a US keyboard under X11.
    EXPECT_EQ(VirtualKeyOf(odiaeresis, NativeKeys::X11Keysym), 186);
    // On Windows the native virtual key is the code.
    const QKeyEvent windows(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 30, 0xBA, 0);
    // The event contradicts itself on purpose, with A as the Qt key and 0xBA as the native one, so
    // the result tells which field was read: 0xBA (186) or 65.
    EXPECT_EQ(VirtualKeyOf(windows, NativeKeys::WindowsVirtualKey), 0xBA);
    EXPECT_EQ(VirtualKeyOf(windows, NativeKeys::None), 65);
    EXPECT_EQ(NativeKeysOfPlatform(), NativeKeys::None); // the tests' offscreen platform
}

using KeyCapture = FormTest;

// Boxes are numbered from 0 and ButtonKeys from 1, so TextK(4) writes entry 5. An unbound button
// holds -1, and both its text and its tooltip are emptied. Outside the grid, Delete is a key like
// the others and binds as 46.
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
        // A pointer to member lets one loop check a different field of the state for each box.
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
        // Goes in below the Qt event, with the code already known, so only the path from box to
        // field is under test here.
        Get<KeyBox>(c.box)->ReleaseVirtualKey(90);
        EXPECT_EQ(state.*c.field, 90);
        EXPECT_EQ(TextOf(c.box), "Z键");
    }
    for (int i = 0; i < 32; ++i) {
        // The codes run from 112 to 127 (F1 to F16) and then start again, so neighbouring boxes
        // get different keys: box 17 puts 112 + 1 = 113 into entry 18.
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
    // Pressing binds nothing; each release does. Releasing A stores 65, and the later release of
    // Shift overwrites it with 16, so with a key combination the key let go last is the one that
    // stays.
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "");
    send(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    send(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
    EXPECT_EQ(state.ButtonKeys[1], 65);
    EXPECT_EQ(box->text().toStdString(), "A键");
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, "");
    EXPECT_EQ(state.ButtonKeys[1], 16);
    EXPECT_EQ(box->text().toStdString(), "SHIFT键");

    QTest::keyRelease(box, Qt::Key_Semicolon);
    // 186 is a valid code with no display name. The binding is stored although the box looks as
    // empty as an unbound one, so the text cannot be used to tell whether a button is bound.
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
    // With the old name selected, the typed letter replaces it, so the box holds just "q" until
    // the release puts the key's name there.
    box->selectAll();
    QTest::keyPress(box, Qt::Key_Q, Qt::NoModifier);
    EXPECT_EQ(box->text(), QStringLiteral("q"));
    QTest::keyRelease(box, Qt::Key_Q);
    EXPECT_EQ(box->text().toStdString(), "Q键");
    EXPECT_EQ(state.FollowKey, 81);

    // The read-only box takes no typing but binds all the same.
    auto* left = Get<QLineEdit>("TextkLeft");
    // A click is a press followed by a release. Read-only stops the press from typing, but the
    // release still binds.
    QTest::keyClick(left, Qt::Key_X);
    EXPECT_EQ(left->text().toStdString(), "X键");
    EXPECT_EQ(state.PovLeftKey, 88);
}

TEST_F(KeyCapture, TabBindsInsteadOfMovingTheFocus) {
    Start();
    auto* box = Get<KeyBox>("TextK(11)");
    box->setFocus();
    // Tab normally moves the focus on the press. If it did so here, the release would go to the
    // next control and bind there, so the box has to keep the Tab press for itself.
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(state.ButtonKeys[12], 9);
    EXPECT_EQ(box->text().toStdString(), "TAB键");
    EXPECT_EQ(form->focusWidget(), box);
}

TEST_F(KeyCapture, AKeyWithoutACodeBindsNothing) {
    Start();
    // A key no code stands for, which typed a character while it was down.
    auto* grid = Get<KeyBox>("TextK(0)");
    grid->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"));
    QApplication::sendEvent(grid, &press);
    // Makes sure the press really disturbed the text; otherwise the check after the release would
    // pass without anything having been restored.
    ASSERT_NE(grid->text().toStdString(), "1键");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"));
    QApplication::sendEvent(grid, &release);
    // The binding stays at its default 49, and the box goes back to that key's name. The tooltip
    // is still empty because it is filled when a key is bound, not at start-up.
    EXPECT_EQ(state.ButtonKeys[1], 49);
    EXPECT_EQ(grid->text().toStdString(), "1键");
    EXPECT_EQ(grid->toolTip(), QString());

    auto* follow = Get<KeyBox>("TextKeyGS");
    // A key Qt does know but which has no code here behaves the same way: the follow key stays at
    // 87, "W".
    QTest::keyRelease(follow, Qt::Key_VolumeMute);
    EXPECT_EQ(state.FollowKey, 87);
    EXPECT_EQ(follow->text().toStdString(), "W键");
}

TEST_F(KeyCapture, AutoRepeatedReleasesDoNotBind) {
    Start();
    auto* box = Get<KeyBox>("TextK(1)");
    // The last argument marks the event as auto-repeat. A key held down can produce such releases
    // while it is still down, and they must not count as letting go. Entry 2 keeps its default 50.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(box, &repeat);
    EXPECT_EQ(state.ButtonKeys[2], 50);
}

} // namespace
} // namespace quillom::test
