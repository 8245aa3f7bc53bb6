// SPDX-License-Identifier: GPL-3.0-or-later
// The live view: button, D-pad and trigger lamps, the two stick drawings, and that nothing is
// repainted while what it shows stays the same.
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "form_fixture.h"
#include "mainwindow/stick_preview.h"
#include "mainwindow/widgets.h"

namespace quillom::test {
namespace {

const QColor kGreen(0, 255, 0);
const QColor kWhite(255, 255, 255);
const QColor kGrey(192, 192, 192);

class LiveView : public FormTest {
protected:
    void SetUp() override {
        host.PlugPad(0, RestingPadReading());
        Start();
    }
    JoyInfoEx& Pad() { return host.PadReading(0); }
    void Tick() { form->FireTimer(MainForm::TimerId::kMainTick); }
    QColor LampColour(const std::string& name) { return Get<Lamp>(name)->BackColour(); }
    QColor PovColour(int i) {
        return Get<ShapeWidget>("Shapepov(" + std::to_string(i) + ")")->FillColour();
    }

    // What a surface must show inside its border: cleared white, then the ring on the point
    // (follows) or the ring at the centre with a line to the point; r is 46.
    static QImage Expected(bool follows, int x, int y) {
        QImage image(93, 93, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        if (follows) {
            p.drawEllipse(QPoint(x, y), 5, 5);
        } else {
            p.drawEllipse(QPoint(46, 46), 5, 5);
            p.drawLine(QPoint(46, 46), QPoint(x, y));
        }
        return image;
    }
    QImage Shown(const std::string& picture) {
        auto* w = Get<StickPreview>(picture);
        return w->grab(w->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // What the window really shows there: its backing store after the pending repaints, which
    // cover only what changed since the last tick.
    QImage OnScreen(const std::string& picture) {
        QCoreApplication::processEvents();
        auto* w = Get<StickPreview>(picture);
        const QRect inner = w->contentsRect();
        const QPoint at = w->mapTo(form.get(), inner.topLeft());
        return form->screen()
            ->grabWindow(form->winId(), at.x(), at.y(), inner.width(), inner.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(LiveView, ButtonLampsFollowThePressedButtons) {
    Pad().dwButtons = 1u << 11; // button 12
    Tick();
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(LampColour("LabKS(" + std::to_string(i) + ")"), i == 11 ? kGreen : kWhite) << i;
    }
    Pad().dwButtons = 0;
    Tick();
    EXPECT_EQ(LampColour("LabKS(11)"), kWhite);
}

TEST_F(LiveView, DpadLampsLightTheDirectionAndItsNeighbours) {
    struct Case {
        uint32_t pov;
        std::set<int> green;
    };
    const Case cases[] = {
        {0, {1}},        {9000, {2}},     {18000, {3}},    {27000, {4}},
        {4500, {1, 2}},  {13500, {2, 3}}, {22500, {3, 4}}, {31500, {4, 1}},
        {35999, {4, 1}}, {65535, {}},     {36000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pov);
        Pad().dwPOV = c.pov;
        Tick();
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(PovColour(i), c.green.count(i) ? kGreen : kGrey) << i;
        }
    }
}

TEST_F(LiveView, TriggerLampsCompareWithTheRestsTheAxisOfExtendedAxis) {
    // Rests captured at selection: U and V at 32767.
    Pad().dwZpos = 0;
    Tick();
    EXPECT_EQ(LampColour("LabKS2"), kWhite);
    Pad().dwUpos = 32768; // one unit off its rest
    Tick();
    EXPECT_EQ(LampColour("LabKS2"), kGreen);
    state.ExtendedAxis = true; // now Z is trigger 1, compared with the same rest
    Tick();
    EXPECT_EQ(LampColour("LabKS2"), kGreen);
    Pad().dwZpos = 32767;
    Tick();
    EXPECT_EQ(LampColour("LabKS2"), kWhite);
    EXPECT_EQ(LampColour("LabKS3"), kWhite);
    Pad().dwVpos = 100;
    Tick();
    EXPECT_EQ(LampColour("LabKS3"), kGreen);
}

TEST_F(LiveView, StickDrawingsLookAsIfDrawnAnewEveryTick) {
    struct Reading {
        uint32_t x, y, z, r;
    };
    // Repeats included: a drawing that is not repainted must still show the current reading.
    const Reading readings[] = {
        {32767, 32767, 32767, 32767}, {65535, 32767, 32767, 32767},
        {65535, 32767, 32767, 32767}, {0, 0, 65535, 0},
        {49151, 16383, 32767, 49151}, {32767, 32767, 32767, 32767},
    };
    auto point = [](uint32_t raw) {
        const double n = double(float(double(int32_t(raw) - 32767) / 32767.0));
        return int(std::nearbyint(46 + n * 46));
    };
    for (const Reading& rd : readings) {
        SCOPED_TRACE(testing::Message() << rd.x << "," << rd.y << " / " << rd.r << "," << rd.z);
        Pad().dwXpos = rd.x;
        Pad().dwYpos = rd.y;
        Pad().dwZpos = rd.z;
        Pad().dwRpos = rd.r;
        Tick();
        // Left stick moves (a ring on its point); right stick aims (centre ring and a line).
        EXPECT_EQ(Shown("Picture1"), Expected(true, point(rd.x), point(rd.y)));
        EXPECT_EQ(Shown("Picture2"), Expected(false, point(rd.r), point(rd.z)));
        EXPECT_EQ(OnScreen("Picture1"), Expected(true, point(rd.x), point(rd.y)));
        EXPECT_EQ(OnScreen("Picture2"), Expected(false, point(rd.r), point(rd.z)));
    }
    QTest::mouseClick(Get("Option2"), Qt::LeftButton);
    Tick();
    const Reading& last = readings[std::size(readings) - 1];
    EXPECT_EQ(Shown("Picture1"), Expected(false, point(last.x), point(last.y)));
    EXPECT_EQ(Shown("Picture2"), Expected(true, point(last.r), point(last.z)));
}

// A paint clock stepped by hand: its wake-ups run when Advance reaches them.
class SteppedPaintClock final : public PaintClock {
public:
    int64_t NowMs() const override { return now_; }
    void WakeAfter(int delay_ms, QObject* receiver, std::function<void()> wake) override {
        CancelWakes(receiver);
        wakes_.push_back({now_ + delay_ms, receiver, std::move(wake)});
    }
    void CancelWakes(QObject* receiver) override {
        std::erase_if(wakes_, [&](const Wake& w) { return w.receiver == receiver; });
    }
    size_t WakesSet() const { return wakes_.size(); }
    void Advance(int64_t ms) {
        now_ += ms;
        std::vector<Wake> due;
        std::erase_if(wakes_, [&](Wake& w) {
            if (w.at > now_) {
                return false;
            }
            due.push_back(std::move(w));
            return true;
        });
        for (Wake& w : due) {
            if (w.receiver != nullptr) {
                w.wake();
            }
        }
    }

private:
    struct Wake {
        int64_t at;
        QPointer<QObject> receiver;
        std::function<void()> wake;
    };
    int64_t now_ = 1000;
    std::vector<Wake> wakes_;
};

// Paced as the program has it: the lamps and the drawings change at most once a frame, together,
// and show the latest state once it has passed: on the first tick after it while the ticks run,
// which costs no wake-up of its own, else by a wake one tick later. Nothing is lit while the
// window is minimised; restored, it shows the state as it is.
class PacedLiveView : public LiveView {
protected:
    void SetUp() override {
        frame_ms = MainForm::kDisplayFrameMs;
        paint_clock = &clock;
        host.PlugPad(0, RestingPadReading());
        Start();
        clock.Advance(MainForm::kDisplayFrameMs);
    }
    SteppedPaintClock clock;
};

TEST_F(PacedLiveView, TheLatestStateShowsOnTheFirstTickAfterAFrame) {
    auto point = [](uint32_t raw) {
        const double n = double(float(double(int32_t(raw) - 32767) / 32767.0));
        return int(std::nearbyint(46 + n * 46));
    };
    const int centre = point(32767);
    Pad().dwButtons = 1;
    Pad().dwXpos = 65535;
    Tick();
    EXPECT_EQ(LampColour("LabKS(0)"), kGreen) << "the first change shows at once";
    EXPECT_EQ(OnScreen("Picture1"), Expected(true, point(65535), centre));
    // Changes within the frame wait for it, and a tick does not paint them early.
    Pad().dwButtons = 0;
    Pad().dwXpos = 0;
    Tick();
    clock.Advance(FramePacer::kTickMs);
    Pad().dwYpos = 0;
    Tick();
    clock.Advance(MainForm::kDisplayFrameMs - FramePacer::kTickMs - 1);
    Tick();
    EXPECT_EQ(LampColour("LabKS(0)"), kGreen);
    EXPECT_EQ(OnScreen("Picture1"), Expected(true, point(65535), centre));
    // The frame has passed: the next tick shows the latest of both, and no wake is left.
    clock.Advance(1);
    Tick();
    EXPECT_EQ(LampColour("LabKS(0)"), kWhite);
    EXPECT_EQ(OnScreen("Picture1"), Expected(true, point(0), point(0)));
    EXPECT_EQ(Shown("Picture1"), Expected(true, point(0), point(0)));
    EXPECT_EQ(clock.WakesSet(), 0U) << "the tick painted the frame: no wake-up for it";

    // Without a tick after the frame (the ticks asleep), the wake paints it one tick later.
    Pad().dwButtons = 2;
    Tick();
    clock.Advance(MainForm::kDisplayFrameMs);
    EXPECT_EQ(LampColour("LabKS(1)"), kWhite);
    clock.Advance(FramePacer::kTickMs - 1);
    EXPECT_EQ(LampColour("LabKS(1)"), kWhite);
    clock.Advance(1);
    EXPECT_EQ(LampColour("LabKS(1)"), kGreen);
    EXPECT_EQ(clock.WakesSet(), 0U);
    // A frame after that paint, a change shows at once again.
    clock.Advance(MainForm::kDisplayFrameMs);
    Pad().dwXpos = 65535;
    Tick();
    EXPECT_EQ(OnScreen("Picture1"), Expected(true, point(65535), point(0)));
    // A drawing changed within the frame shows on the tick after it even when that tick finds
    // nothing new.
    Pad().dwYpos = 65535;
    Tick();
    clock.Advance(MainForm::kDisplayFrameMs);
    Tick();
    EXPECT_EQ(OnScreen("Picture1"), Expected(true, point(65535), point(65535)));
    EXPECT_EQ(clock.WakesSet(), 0U);
}

// Minimised, or covered whole by other windows (a game in front, as the X server tells it),
// nobody can see the window: nothing is lit or drawn, and what changed meanwhile is painted once
// it can be seen again (a restored window is shown as it was kept, not painted anew).
TEST_F(PacedLiveView, NothingIsDrawnWhileNobodyCanSeeTheWindow) {
    struct Case {
        const char* name;
        std::function<void(MainForm&)> hide;
        std::function<void(MainForm&)> show;
    };
    const Case cases[] = {
        {"minimised", [](MainForm& f) { f.showMinimized(); }, [](MainForm& f) { f.showNormal(); }},
        {"covered", [](MainForm& f) { f.WindowCovered(true); },
         [](MainForm& f) { f.WindowCovered(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pad().dwButtons = 0;
        Pad().dwXpos = 32767;
        Tick();
        clock.Advance(MainForm::kDisplayFrameMs + FramePacer::kTickMs);
        Tick();
        const QImage at_rest = OnScreen("Picture1");
        ASSERT_EQ(at_rest, Expected(true, 46, 46));
        c.hide(*form);
        Pad().dwButtons = 2;
        Pad().dwXpos = 0;
        Tick();
        clock.Advance(MainForm::kDisplayFrameMs + FramePacer::kTickMs);
        Tick();
        EXPECT_EQ(LampColour("LabKS(1)"), kWhite) << "lit while unseen";
        EXPECT_EQ(OnScreen("Picture1"), at_rest) << "drawn while unseen";
        EXPECT_EQ(clock.WakesSet(), 0U) << "a wake set to paint what nobody sees";
        c.show(*form);
        EXPECT_EQ(LampColour("LabKS(1)"), kGreen) << "seen again without the latest state";
        EXPECT_EQ(OnScreen("Picture1"), Expected(true, 0, 46))
            << "seen again without the latest drawing";
    }
}

// What a tick asks for is painted once it has ended, after its outputs; at once when a frame is
// due, else with the next frame.
TEST(FramePacerTicks, RequestsWithinATickArePaintedWhenItEnds) {
    SteppedPaintClock clock;
    FramePacer pacer(MainForm::kDisplayFrameMs, clock, nullptr);
    int painted = 0;
    const int painter = pacer.Add([&] { ++painted; });
    pacer.TickStarts();
    pacer.Request(painter);
    EXPECT_EQ(painted, 0) << "within the tick";
    pacer.Ticked();
    EXPECT_EQ(painted, 1) << "the tick ended, the first frame is due";
    pacer.TickStarts();
    pacer.Request(painter);
    pacer.Ticked();
    EXPECT_EQ(painted, 1) << "within the frame";
    EXPECT_EQ(clock.WakesSet(), 1U) << "the next frame's wake";
    clock.Advance(MainForm::kDisplayFrameMs + FramePacer::kTickMs);
    EXPECT_EQ(painted, 2);
}

// Qt's paint clock: a receiver's wake fires once, a new one replaces the one set, a cancelled
// one never fires, and one whose receiver is gone is dropped with it. Nothing here is timed: the
// wakes are set to fire at once, and the loop runs until the last of them has.
TEST(SystemPaintClock, OneWakeAReceiverThatANewOneReplaces) {
    PaintClock& clock = SystemPaintClock();
    QObject receiver;
    std::vector<int> fired;
    clock.WakeAfter(0, &receiver, [&] { fired.push_back(1); });
    clock.WakeAfter(0, &receiver, [&] { fired.push_back(2); });
    auto* gone = new QObject;
    clock.WakeAfter(0, gone, [&] { fired.push_back(3); });
    delete gone;
    QObject cancelled;
    clock.WakeAfter(0, &cancelled, [&] { fired.push_back(4); });
    clock.CancelWakes(&cancelled);
    QObject last;
    bool done = false;
    clock.WakeAfter(0, &last, [&] { done = true; });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, std::vector<int>{2});
    // Set again from its own wake, a wake fires again.
    int again = 0;
    std::function<void()> wake = [&] {
        if (++again < 3) {
            clock.WakeAfter(0, &receiver, wake);
        }
    };
    clock.WakeAfter(0, &receiver, wake);
    while (again < 3) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(again, 3);
}

// A frame lasts as long as the display shows one, rounded down so that none is missed.
TEST(DisplayFrame, FollowsTheRefreshRate) {
    const struct {
        double hz;
        int ms;
    } cases[] = {{60, 16},
                 {59.94, 16},
                 {75, 13},
                 {144, 6},
                 {240, 4},
                 {30, 33},
                 // A rate Qt does not know, or that no display has.
                 {0, MainForm::kDisplayFrameMs},
                 {-60, MainForm::kDisplayFrameMs},
                 {std::nan(""), MainForm::kDisplayFrameMs},
                 {1e9, MainForm::kDisplayFrameMs}};
    for (const auto& c : cases) {
        EXPECT_EQ(MainForm::DisplayFrameMs(c.hz), c.ms) << c.hz;
    }
}

// The inner height sets the drawings' radius on every tick and is kept between ticks: it must
// follow the surface's size and its border, shown or not.
TEST(StickPreviewSize, InnerHeightFollowsSizeAndBorder) {
    QWidget parent;
    auto* picture = new StickPreview(&parent);
    const struct {
        const char* change;
        std::function<void()> make;
        int inner_height;
    } steps[] = {
        {"first size", [&] { picture->resize(97, 97); }, 93},
        // Hidden: Qt sends the resize event only when the surface is shown.
        {"resized hidden", [&] { picture->resize(97, 61); }, 57},
        {"wider border", [&] { picture->setLineWidth(5); }, 51},
        {"own margins", [&] { picture->setContentsMargins(0, 2, 0, 3); }, 56},
        {"shown", [&] { parent.show(); }, 56},
        {"resized shown", [&] { picture->resize(97, 71); }, 66},
    };
    for (const auto& step : steps) {
        step.make();
        EXPECT_EQ(picture->InnerHeight(), step.inner_height) << step.change;
        EXPECT_EQ(picture->InnerHeight(), picture->contentsRect().height()) << step.change;
    }
}

TEST_F(LiveView, NothingIsRepaintedWhileThePadStaysTheSame) {
    Pad().dwButtons = 0b101;
    Pad().dwPOV = 4500;
    Pad().dwXpos = 50000;
    Tick();
    std::vector<int> before;
    for (int i = 0; i < 32; ++i) {
        before.push_back(Get<Lamp>("LabKS(" + std::to_string(i) + ")")->RedrawRequests());
    }
    for (int i = 1; i <= 4; ++i) {
        before.push_back(Get<ShapeWidget>("Shapepov(" + std::to_string(i) + ")")->RedrawRequests());
    }
    before.push_back(Get<Lamp>("LabKS2")->RedrawRequests());
    before.push_back(Get<StickPreview>("Picture1")->RedrawRequests());
    before.push_back(Get<StickPreview>("Picture2")->RedrawRequests());
    for (int t = 0; t < 100; ++t) {
        Tick();
    }
    std::vector<int> after;
    for (int i = 0; i < 32; ++i) {
        after.push_back(Get<Lamp>("LabKS(" + std::to_string(i) + ")")->RedrawRequests());
    }
    for (int i = 1; i <= 4; ++i) {
        after.push_back(Get<ShapeWidget>("Shapepov(" + std::to_string(i) + ")")->RedrawRequests());
    }
    after.push_back(Get<Lamp>("LabKS2")->RedrawRequests());
    after.push_back(Get<StickPreview>("Picture1")->RedrawRequests());
    after.push_back(Get<StickPreview>("Picture2")->RedrawRequests());
    EXPECT_EQ(after, before);

    // One change repaints only what shows it.
    Pad().dwXpos = 60000;
    Tick();
    EXPECT_EQ(Get<StickPreview>("Picture1")->RedrawRequests(), before[before.size() - 2] + 1);
    EXPECT_EQ(Get<StickPreview>("Picture2")->RedrawRequests(), before.back());
}

TEST_F(LiveView, WithoutASuccessfulReadEverythingStaysAsItWas) {
    Pad().dwButtons = 1;
    Tick();
    host.UnplugPad(0);
    Pad().dwButtons = 2;
    Tick();
    EXPECT_EQ(LampColour("LabKS(0)"), kGreen);
    EXPECT_EQ(LampColour("LabKS(1)"), kWhite);
}

TEST_F(LiveView, LampsFollowThePadWithOutputOff) {
    state.SimulationOn = false;
    Get<QCheckBox>("CheckMouseHide")->setChecked(false);
    form->RunGameDetection();
    ASSERT_FALSE(state.SimulationOn);
    Pad().dwButtons = 1u << 2;
    Pad().dwXpos = 0;
    Tick();
    EXPECT_EQ(LampColour("LabKS(2)"), kGreen);
    EXPECT_EQ(Shown("Picture1"), Expected(true, 0, 46));
    EXPECT_TRUE(host.Log().empty());
}

} // namespace
} // namespace quillom::test
