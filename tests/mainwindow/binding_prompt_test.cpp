// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse-button binding prompt: opening, polling until exactly one pad button is down,
// closing by a binding or by its close mark.
#include <QLabel>
#include <QTest>

#include "form_fixture.h"

namespace quillom::test {
namespace {

// Each test edits pad 0's stored reading and then fires the poll timer by hand, so no case waits
// on real time.
class BindingPrompt : public FormTest {
protected:
    // The count is derived from the mask so that the two agree: 0b1001 gives 2. A test that needs
    // them to disagree has to write the fields itself.
    void Press(uint32_t buttons) {
        JoyInfoEx& r = host.PadReading(0);
        r.dwButtons = buttons;
        r.dwButtonNumber = uint32_t(std::popcount(buttons));
    }
    void Poll() { form->FireTimer(MainForm::TimerId::kPromptPoll); }
    // Asks for both the picture and its timer, so a false result means at least one of them is
    // off. isHidden() reads the widget's own flag and does not depend on its parents being shown.
    bool Open() const {
        return !Get("Picture3")->isHidden() &&
               form->Timer(MainForm::TimerId::kPromptPoll).Enabled();
    }
};

TEST_F(BindingPrompt, OneButtonDownBindsItAndCloses) {
    host.PlugPad(0, RestingPadReading());
    Start();
    QTest::mouseClick(Get("Command1"), Qt::LeftButton);
    EXPECT_TRUE(Open());
    // 1 stands for the left mouse button and 2 for the right.
    EXPECT_EQ(state.PendingClickBind, 1);
    EXPECT_EQ(TextOf("LabelTs"), "请按手柄键绑定模拟鼠标左键");

    Poll(); // nothing pressed
    EXPECT_TRUE(Open());
    Press(0b1001); // two at once
    Poll();
    EXPECT_TRUE(Open());
    // 5 is the binding from before the prompt opened, so the poll with two buttons down stored
    // nothing.
    EXPECT_EQ(state.LeftClickButton, 5);
    // Bit 3 alone is set, and buttons count from 1, so this is button 4.
    Press(0b1000); // one of them let go: the one still held binds
    Poll();
    EXPECT_FALSE(Open());
    EXPECT_EQ(state.LeftClickButton, 4);
    EXPECT_EQ(TextOf("Command1"), "按键4");
    EXPECT_EQ(state.RightClickButton, 6);
    EXPECT_EQ(TextOf("Command2"), "按键6");
    // A closed prompt's timer polls no more.
    Press(0b1);
    Poll();
    EXPECT_EQ(state.LeftClickButton, 4);
}

TEST_F(BindingPrompt, TheTopButtonBindsAsThirtyTwo) {
    host.PlugPad(0, RestingPadReading());
    Start();
    QTest::mouseClick(Get("Command2"), Qt::LeftButton);
    EXPECT_EQ(TextOf("LabelTs"), "请按手柄键绑定模拟鼠标右键");
    // Bit 31, the highest of the mask, becomes button 32.
    Press(0x80000000u);
    Poll();
    EXPECT_EQ(state.RightClickButton, 32);
    EXPECT_EQ(TextOf("Command2"), "按键32");
    EXPECT_EQ(state.LeftClickButton, 5);
}

TEST_F(BindingPrompt, ReopeningSwitchesTheMouseButton) {
    host.PlugPad(0, RestingPadReading());
    Start();
    QTest::mouseClick(Get("Command1"), Qt::LeftButton);
    // The prompt is still open for the left button here; the later click decides which one is
    // bound.
    QTest::mouseClick(Get("Command2"), Qt::LeftButton);
    EXPECT_EQ(state.PendingClickBind, 2);
    EXPECT_EQ(TextOf("LabelTs"), "请按手柄键绑定模拟鼠标右键");
    Press(0b100);
    Poll();
    EXPECT_EQ(state.RightClickButton, 3);
    EXPECT_EQ(state.LeftClickButton, 5);
}

TEST_F(BindingPrompt, CloseMarkBindsNothing) {
    host.PlugPad(0, RestingPadReading());
    Start();
    QTest::mouseClick(Get("Command1"), Qt::LeftButton);
    QTest::mouseClick(Get("Label9"), Qt::LeftButton);
    EXPECT_FALSE(Open());
    // Closing leaves the pending value as it was, so it cannot tell whether the prompt is open.
    EXPECT_EQ(state.PendingClickBind, 1);
    Press(0b1);
    Poll();
    EXPECT_EQ(state.LeftClickButton, 5);
    EXPECT_EQ(TextOf("Command1"), "按键5");
}

TEST_F(BindingPrompt, WithoutAPadThePromptWaitsForTheCloseMark) {
    Start();
    ASSERT_EQ(state.PadId, kNoPad);
    QTest::mouseClick(Get("Command1"), Qt::LeftButton);
    for (int i = 0; i < 5; ++i) {
        Poll();
    }
    EXPECT_TRUE(Open());
    QTest::mouseClick(Get("Label9"), Qt::LeftButton);
    EXPECT_FALSE(Open());
}

TEST_F(BindingPrompt, AnUnpluggedPadLeavesTheLastReading) {
    host.PlugPad(0, RestingPadReading());
    Start();
    Press(0b10);
    // This has to run before the pad is unplugged, because the later poll binds from the reading
    // kept here and not from the zero mask set afterwards.
    form->FireTimer(MainForm::TimerId::kMainTick); // the tick reads button 2
    host.UnplugPad(0);
    Press(0);
    QTest::mouseClick(Get("Command1"), Qt::LeftButton);
    Poll();
    EXPECT_EQ(state.LeftClickButton, 2);
}

TEST_F(BindingPrompt, ACountThatDoesNotMatchTheBitsBindsNothing) {
    host.PlugPad(0, RestingPadReading());
    Start();
    QTest::mouseClick(Get("Command1"), Qt::LeftButton);
    JoyInfoEx& r = host.PadReading(0);
    // Both masks claim one button: 0 has no bit to bind and 0b110 has two. Press() would correct
    // the count, so the fields are written directly.
    for (uint32_t bits : {0u, 0b110u}) {
        r.dwButtons = bits;
        r.dwButtonNumber = 1;
        Poll();
        EXPECT_TRUE(Open());
        EXPECT_EQ(state.LeftClickButton, 5);
    }
}

} // namespace
} // namespace quillom::test
