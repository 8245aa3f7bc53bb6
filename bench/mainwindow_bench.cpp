// SPDX-License-Identifier: GPL-3.0-or-later
// What one 5 ms tick costs with the real window on the offscreen platform, paints included:
// with a steady pad (nothing to repaint), with both sticks moving (both drawings repaint), and
// with every lamp and drawing repainted each tick, as a view that clears and draws anew would.
// Each tick is the timer's expiry (MainTick with ShowPadState and DrawStickPreviews) followed by
// one turn of the event loop, which delivers Qt's update request: the changed widgets are
// painted into the window's backing store then, as on screen. The paints are counted and
// reported per tick, so the report shows that they happened.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <memory>

#include "host/recorded_host.h"
#include "host/sim/sim_host.h"
#include "mainwindow/main_form.h"
#include "mainwindow/side_windows.h"
#include "mainwindow/stick_preview.h"
#include "mainwindow/widgets.h"

namespace quillom {
namespace {

class PaintCounter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
    int64_t paints = 0;
};

struct Rig {
    Rig() {
        host.SetLogging(false);
        JoyInfoEx pad = RestingPadReading();
        pad.dwButtons = 0b101;
        pad.dwPOV = 4500;
        host.PlugPad(0, pad);
        form = std::make_unique<MainForm>(MainForm::Setup{
            state, output, std::filesystem::path(dir.path().toStdString()) / "TheSets.txt",
            &no_side_windows, nullptr, false});
        form->show();
        // Output on, as in play: the game detection finds "simulate always" in the profile.
        form->FireTimer(MainForm::TimerId::kGameDetection);
        QApplication::processEvents();
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (qobject_cast<Lamp*>(w) || qobject_cast<ShapeWidget*>(w) ||
                qobject_cast<StickPreview*>(w)) {
                live.push_back(w);
                w->installEventFilter(&counter);
            }
        }
    }
    void Report(benchmark::State& st) {
        st.counters["paints_per_tick"] =
            benchmark::Counter(double(counter.paints), benchmark::Counter::kAvgIterations);
    }
    void Tick() {
        form->FireTimer(MainForm::TimerId::kMainTick);
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    MapperState state;
    SimHost host;
    RecordedHost output{host};
    NoSideWindows no_side_windows;
    PaintCounter counter; // outlives the window it watches
    std::unique_ptr<MainForm> form;
    std::vector<QWidget*> live;
};

void BM_TickSteadyPad(benchmark::State& st) {
    Rig rig;
    for (auto _ : st) {
        rig.Tick();
    }
    rig.Report(st);
}
BENCHMARK(BM_TickSteadyPad);

void BM_TickSticksMoving(benchmark::State& st) {
    Rig rig;
    uint32_t x = 0;
    for (auto _ : st) {
        x = (x + 997) % 65536;
        rig.host.PadReading(0).dwXpos = x;
        rig.host.PadReading(0).dwRpos = 65535 - x;
        rig.Tick();
    }
    rig.Report(st);
}
BENCHMARK(BM_TickSticksMoving);

void BM_TickRepaintingEverything(benchmark::State& st) {
    Rig rig;
    for (auto _ : st) {
        for (QWidget* w : rig.live) {
            w->update();
        }
        rig.Tick();
    }
    rig.Report(st);
}
BENCHMARK(BM_TickRepaintingEverything);

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
