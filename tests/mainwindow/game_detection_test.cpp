// SPDX-License-Identifier: GPL-3.0-or-later
// Game detection every 2 seconds: output enabled while the game's window is in front or the
// box "不进入游戏也模拟" is ticked, and the status line in black, or in red with the warning
// while the sticks are not live.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "form_fixture.h"
#include "mainwindow/widgets.h"

namespace quillom::test {
namespace {

// Stands directly before the status text with no separator. As a char array it can only be joined
// to a std::string, hence the conversions where it meets a literal.
const char kWarning[] = "请选择手柄扩展模式！按手柄上的“MODE”键或“ANALOG”键以打开手柄的摇杆。";

using GameDetection = FormTest;

// All cases run on one window, so each sets the title, the box and the stick state afresh.
TEST_F(GameDetection, StatusFollowsTitleBoxAndSticks) {
    Start();
    struct Case {
        const char* title;
        bool ticked;
        bool analog;
        bool simulation;
        std::string text;
        QColor colour;
    };
    const QColor black(0, 0, 0), red(255, 0, 0);
    const std::string waiting = "模拟状态:等待中...", on = "模拟状态:开启。";
    // The title matches anywhere in the window's name, but only with the exact characters and
    // letter case. Output and text are separate results: in the first two rows the title alone
    // enables output while the text still says waiting, and the text changes to on only in the
    // rows where the box is ticked.
    const Case cases[] = {
        {"暗黑破壞神III", false, true, true, waiting, black},
        {"[x] 暗黑破壞神III - 1.0", false, true, true, waiting, black},
        {"暗黑破坏神III", false, true, false, waiting, black}, // simplified 坏
        {"暗黑破壞神iii", false, true, false, waiting, black},
        {"", false, true, false, waiting, black},
        {"Quillom_V1.07", false, false, false, kWarning + waiting, red},
        {"", true, true, true, on, black},
        {"暗黑破壞神III", true, false, true, kWarning + on, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        host.SetTitle(c.title);
        Get<QCheckBox>("CheckMouseHide")->setChecked(c.ticked);
        // Set directly; no pad is plugged in and no main tick is fired, so the value stands until
        // the detection step reads it.
        state.AnalogMode = c.analog;
        form->FireTimer(MainForm::TimerId::kGameDetection);
        EXPECT_EQ(state.SimulationOn, c.simulation);
        auto* label = Get<QLabel>("LabelInf");
        EXPECT_EQ(label->text().toStdString(), c.text);
        EXPECT_EQ(TextColour(*label), c.colour);
        // The border is drawn from this palette entry, so the warning's red has to be kept apart
        // from it.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0)); // the border
    }
}

TEST_F(GameDetection, TheWarningIsRedButTheBorderIsNot) {
    Start();
    form->FireTimer(MainForm::TimerId::kGameDetection);
    const QImage image = Get("LabelInf")->grab().toImage();
    // Column 0 lies on the left border, clear of the text.
    EXPECT_EQ(image.pixelColor(0, 20), QColor(0, 0, 0));
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts strongly red pixels only: (255, 0, 0) passes, while a glyph edge blended to
            // (255, 128, 128) does not.
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 100);
}

TEST_F(GameDetection, TickingTheBoxShowsOnAtOnceAndTheNextStepCompletesIt) {
    std::vector<std::string> lines = DefaultProfileLines();
    // Index 35 is the 36th line. With it the box starts unticked, whereas the default profile
    // shows the status as on without a click. It is written before Start() so that the window
    // loads it.
    lines[35] = "#FALSE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#";
    WriteProfile(lines);
    Start();
    form->FireTimer(MainForm::TimerId::kGameDetection);
    EXPECT_EQ(TextOf("LabelInf"), kWarning + std::string("模拟状态:等待中..."));
    QTest::mouseClick(Get("CheckMouseHide"), Qt::LeftButton);
    // The click writes a short text of its own, without the warning or the closing full stop; the
    // detection step then replaces it with the full one.
    EXPECT_EQ(TextOf("LabelInf"), "模拟状态:开启");
    // The colour is left until the next step.
    EXPECT_EQ(TextColour(*Get("LabelInf")), QColor(255, 0, 0));
    form->FireTimer(MainForm::TimerId::kGameDetection);
    EXPECT_EQ(TextOf("LabelInf"), kWarning + std::string("模拟状态:开启。"));
}

TEST_F(GameDetection, LiveSticksFromTheTickClearTheWarning) {
    host.PlugPad(0, RestingPadReading());
    Start();
    form->FireTimer(MainForm::TimerId::kMainTick);
    // Without live sticks here, the later return of the warning would prove nothing.
    ASSERT_TRUE(state.AnalogMode);
    form->FireTimer(MainForm::TimerId::kGameDetection);
    EXPECT_EQ(TextOf("LabelInf"), "模拟状态:开启。");
    // A pad in digital mode reports 32511 on its axes.
    host.PadReading(0).dwXpos = 32511;
    host.PadReading(0).dwYpos = 32511;
    // The tick has to come first: it works out from the axes whether the sticks are live, and the
    // detection step only shows the result.
    form->FireTimer(MainForm::TimerId::kMainTick);
    form->FireTimer(MainForm::TimerId::kGameDetection);
    EXPECT_EQ(TextOf("LabelInf"), kWarning + std::string("模拟状态:开启。"));
}

TEST_F(GameDetection, WhileTheGameIsAwayOutputStops) {
    host.PlugPad(0, RestingPadReading());
    std::vector<std::string> lines = DefaultProfileLines();
    lines[35] = "#FALSE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#";
    WriteProfile(lines);
    Start();
    // The box is unticked by the profile line above, so the title alone decides whether output is
    // on.
    host.SetTitle("暗黑破壞神III");
    form->FireTimer(MainForm::TimerId::kGameDetection);
    host.PadReading(0).dwButtons = 1;
    form->FireTimer(MainForm::TimerId::kMainTick);
    // Button 1 sends key code 49 here. Only the mask was set, so key output does not need the
    // button count that the binding prompt checks.
    EXPECT_EQ(host.Log(), std::vector<HostEvent>{HostEvent::KeyDown(49)});
    host.SetTitle("Quillom_V1.07");
    // No main tick runs between this step and the check of the log, so the key-up comes from the
    // detection step itself.
    form->FireTimer(MainForm::TimerId::kGameDetection);
    EXPECT_FALSE(state.SimulationOn);
    // The key is let go as output stops, not left down in the window now in front.
    EXPECT_EQ(host.Log(), (std::vector<HostEvent>{HostEvent::KeyDown(49), HostEvent::KeyUp(49)}));
    host.PadReading(0).dwButtons = 0;
    form->FireTimer(MainForm::TimerId::kMainTick);
    form->FireTimer(MainForm::TimerId::kGameDetection);
    // Letting go of the pad button afterwards must not send a second key-up.
    EXPECT_EQ(host.Log().size(), 2u);
}

} // namespace
} // namespace quillom::test
