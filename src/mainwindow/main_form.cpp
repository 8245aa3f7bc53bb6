// SPDX-License-Identifier: GPL-3.0-or-later
// The window's life: start-up in its fixed order, the five timers, the profile buttons, and
// the close with its save and confirmation.
#include "mainwindow/main_form.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/engine.h"
#include "engine/numeric.h"
#include "mainwindow/app_icon.h"
#include "mainwindow/fonts.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/session_watch.h"
#include "mainwindow/side_windows.h"
#include "mainwindow/stick_preview.h"
#include "mainwindow/texts.h"
#include "mainwindow/tick_rest.h"
#include "mainwindow/widgets.h"
#include "mainwindow/window_cover.h"
#include "mainwindow/window_layout.h"
#include "profile/profile.h"
#include "profile/replace_file.h"

namespace quillom {

namespace {

constexpr int kGridLineStep = 26;

// What the player is told when the profile could not be saved: the system's own reason where
// it gave one.
QString SaveFailedText(const WriteResult& saved) {
    const std::error_code& error = saved.Error();
    QString reason;
    if (error == WriteError::kNoFreeBackupName) {
        reason = QCoreApplication::translate(
            "quillom::MainForm",
            "设置文件中有本程序未写入的内容，须先备份，但备份文件名都已被占用");
    } else if (error == WriteError::kNotAFile) {
        reason = QCoreApplication::translate("quillom::MainForm",
                                             "设置文件的位置上不是普通文件，不能用文件替换它");
    } else {
        // The system's text comes in its own code page (the ANSI one on Windows).
        const std::string text = error.message();
        reason = QString::fromLocal8Bit(text.data(), qsizetype(text.size())).trimmed();
    }
    return QCoreApplication::translate("quillom::MainForm", "无法保存设置：") + reason;
}

// A grid element that a failed step did not create: each later step on it fails.
template <typename T> T* Existing(T* element, const char* array, int i) {
    if (element == nullptr) {
        throw std::runtime_error("控件数组元素 '" + std::string(array) + "(" + std::to_string(i) +
                                 ")' 不存在");
    }
    return element;
}

} // namespace

MainForm::MainForm(const Setup& setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      s_(setup.state), host_(setup.host), profile_(setup.profile_path, setup.create_profile_folder),
      watch_(setup.session_watch) {
    if (setup.side_windows != nullptr) {
        side_windows_ = setup.side_windows;
    } else {
        own_side_windows_ = std::make_unique<NoSideWindows>();
        side_windows_ = own_side_windows_.get();
    }
    if (setup.message_boxes != nullptr) {
        message_boxes_ = setup.message_boxes;
    } else {
        own_message_boxes_ = std::make_unique<QtMessageBoxes>(this);
        message_boxes_ = own_message_boxes_.get();
    }

    InstallFontSubstitutes();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quillom_V1.07"));
    setWindowIcon(QuillomIcon());
    // A fixed size: the user cannot resize the window, and there is no maximise box.
    setFixedHeight(kWindowHeight);
    SetWidthTwips(kDesignWidthTwips);

    BuildDesign();
    MakeTimers();
    rest_ = std::make_unique<TickRest>(s_, host_, *main_tick_timer_, *holds_timer_, *this,
                                       setup.timers_run);
    ConnectHandlers();
    RunStartup();
    // The stick drawings repaint on every tick while a stick moves, and before each paint Qt
    // walks every visible widget stacked above a drawing and above its frame, looking for one
    // that covers it. Nothing overlaps either (the binding prompt raises itself when it
    // opens), so stacking them last changes nothing on the screen and cuts that walk from the
    // whole grid to nothing.
    move_attack_frame_->raise();
    left_stick_preview_->raise();
    right_stick_preview_->raise();
    PaintClock& paint_clock =
        setup.paint_clock != nullptr ? *setup.paint_clock : SystemPaintClock();
    frame_ms_ = setup.stick_frame_ms;
    pacer_ = new FramePacer(frame_ms_, paint_clock, this);
    lamps_painter_ = pacer_->Add([this] { LightLamps(); });
    pacer_->SetUnseen([this] { return Unseen(); });
    left_stick_preview_->SetPacer(pacer_);
    right_stick_preview_->SetPacer(pacer_);
    if (setup.timers_run) {
        for (FormTimer* t : {main_tick_timer_, holds_timer_, centre_tracking_timer_,
                             game_detection_timer_, prompt_poll_timer_}) {
            t->Run();
        }
        // Whatever the events handled changed wakes sleeping ticks before the loop sleeps.
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
            connect(loop, &QAbstractEventDispatcher::aboutToBlock, this,
                    [this] { EventsHandled(); });
        }
    }
}

MainForm::~MainForm() = default;

void MainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !Unseen()) {
        ShowUnseenChanges();
    }
}

void MainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window exists and is about to be mapped: the server tells its first state then.
    if (cover_watch_ == nullptr && frame_ms_ > 0) {
        cover_watch_ = WatchWindowCover(*this, [this](bool covered) { WindowCovered(covered); });
    }
    ShowUnseenChanges();
}

void MainForm::ShowUnseenChanges() {
    if (pacer_ == nullptr) {
        return; // still being made
    }
    // Painted together, as a tick's changes are.
    const FramePacer::TickScope together(*pacer_);
    ShowLamps();
    left_stick_preview_->ShowRestored();
    right_stick_preview_->ShowRestored();
}

int MainForm::DisplayFrameMs(double refresh_hz) {
    if (!(refresh_hz >= 20 && refresh_hz <= 1000)) {
        return kDisplayFrameMs; // unknown (0), or not a display's
    }
    return std::max(1, int(1000 / refresh_hz));
}

// A stage's keys, clicks and cursor placements leave together when it ends (or yields).
void MainForm::RunMainTick() {
    // What the tick shows is painted after what it sends has gone out, and a frame that has
    // passed is painted on this wake-up rather than on one of its own.
    const FramePacer::TickScope tick(*pacer_);
    const OutputBatch batch(host_, true);
    rest_->RunMain([this] { MainTick(s_, host_, *this); });
}

void MainForm::RunHolds() {
    const OutputBatch batch(host_, true);
    rest_->RunHolds([this] { UpdateHolds(s_, host_); });
}

bool MainForm::Asleep() const {
    return rest_->Asleep();
}

void MainForm::PadReported() {
    rest_->PadReported();
}

void MainForm::EventsHandled() {
    rest_->EventsHandled();
}

void MainForm::SetWidthTwips(int twips) {
    if (const auto px = RoundToInt32(double(twips) / kTwipsPerPixel); px && *px > 0) {
        setFixedWidth(*px);
    }
}

void MainForm::MakeTimers() {
    main_tick_timer_ = new FormTimer(this, "TimerMain", 5, true, [this] { RunMainTick(); });
    holds_timer_ = new FormTimer(this, "TimerMouseKey", 50, true, [this] { RunHolds(); });
    centre_tracking_timer_ =
        new FormTimer(this, "Timer1", 2000, true, [this] { TrackCentre(s_, host_); });
    game_detection_timer_ =
        new FormTimer(this, "Timer2", 2000, true, [this] { RunGameDetection(); });
    prompt_poll_timer_ = new FormTimer(this, "TimerBD", 20, false, [this] { PollBindingPrompt(); });
    if (watch_ != nullptr) {
        // As the replay tool names their expiries.
        main_tick_timer_->Watch(watch_, "tick");
        holds_timer_->Watch(watch_, "holds");
        centre_tracking_timer_->Watch(watch_, "timer1");
        game_detection_timer_->Watch(watch_, "timer2");
        prompt_poll_timer_->Watch(watch_, "timerbd");
    }
}

FormTimer& MainForm::TimerRef(TimerId id) {
    switch (id) {
    case TimerId::kMainTick:
        return *main_tick_timer_;
    case TimerId::kHolds:
        return *holds_timer_;
    case TimerId::kCentreTracking:
        return *centre_tracking_timer_;
    case TimerId::kGameDetection:
        return *game_detection_timer_;
    case TimerId::kPromptPoll:
        break;
    }
    return *prompt_poll_timer_;
}

const FormTimer& MainForm::Timer(TimerId id) const {
    return const_cast<MainForm*>(this)->TimerRef(id);
}

void MainForm::FireTimer(TimerId id) {
    TimerRef(id).Fire();
}

void MainForm::RunStartupStep(const std::function<void()>& step) {
    // A failing step is reported and start-up goes on with the next one.
    try {
        step();
    } catch (const std::exception& e) {
        message_boxes_->ShowOk(QString::fromUtf8(e.what()));
    }
}

void MainForm::RunStartup() {
    RunStartupStep([this] { SetWidthTwips(kNarrowWidthTwips); });
    RunStartupStep([this] {
        const QString failure =
            side_windows_->LoadWebPanel(*this, [this](int twips) { SetWidthTwips(twips); });
        if (!failure.isEmpty()) {
            throw std::runtime_error(failure.toStdString());
        }
    });
    // The axis constants, MouseSpeed from its bar, no pad; the sample is prepared here too,
    // which nothing before the defaults reads.
    RunStartupStep([this] { ApplyStartupValues(s_, mouse_speed_bar_->value()); });
    for (int i = 2; i < kPadButtons; ++i) {
        CreateGridEntry(i);
    }
    RunStartupStep([this] { RestoreDefaults(s_); });
    RunStartupStep([this] {
        // What a file that did not load completely holds beyond the items read is in no
        // control: the first save keeps a copy of the file before replacing it.
        (void)profile_.Load(s_);
    });
    RunStartupStep([this] { ShowProfile(); });
    RunStartupStep([this] { ShowBarValue(*mouse_speed_bar_); });
    RunStartupStep([this] {
        binding_prompt_->move(50, 220);
        binding_prompt_->hide();
    });
    RunStartupStep([this] { TrackCentre(s_, host_); });
    RunStartupStep([this] { DetectPads(); });
}

void MainForm::CreateGridEntry(int i) {
    RunStartupStep([this, i] { button_labels_[i] = NewButtonLabel(i); });
    RunStartupStep([this, i] { button_lamps_[i] = NewButtonLamp(i); });
    RunStartupStep([this, i] { button_key_boxes_[i] = NewButtonKeyBox(i); });
    RunStartupStep([this, i] { button_auto_boxes_[i] = NewButtonAutoBox(i); });
    // Each element lies one grid line below element i - 2 of its array.
    RunStartupStep([this, i] {
        QLabel* above = Existing(button_labels_[i - 2], "LabKn", i - 2);
        QLabel* label = Existing(button_labels_[i], "LabKn", i);
        label->move(above->x(), label->y());
        label->setText(PadButtonText(i + 1));
        label->move(label->x(), above->y() + kGridLineStep);
    });
    auto below = [this, i](auto& array, const char* name) {
        RunStartupStep([i, &array, name] {
            QWidget* above = Existing(array[i - 2], name, i - 2);
            QWidget* element = Existing(array[i], name, i);
            element->move(above->x(), element->y());
            element->move(element->x(), above->y() + kGridLineStep);
        });
    };
    below(button_lamps_, "LabKS");
    below(button_key_boxes_, "TextK");
    below(button_auto_boxes_, "CheckAT");
    RunStartupStep([this, i] { Existing(button_labels_[i], "LabKn", i)->show(); });
    RunStartupStep([this, i] { Existing(button_lamps_[i], "LabKS", i)->show(); });
    RunStartupStep([this, i] { Existing(button_key_boxes_[i], "TextK", i)->show(); });
    RunStartupStep([this, i] { Existing(button_auto_boxes_[i], "CheckAT", i)->show(); });
}

void MainForm::SaveProfile() {
    // A save that failed says so: the player would otherwise take the bindings as kept.
    if (const WriteResult saved = profile_.Save(s_); !saved) {
        message_boxes_->ShowOk(SaveFailedText(saved));
    }
}

void MainForm::ShowHelp() {
    side_windows_->ShowHelp(*this);
}

void MainForm::RestoreDefaultProfile() {
    RestoreDefaults(s_);
    ShowProfile();
    // The defaults lock the cursor again. Once the lock label has told a state it tells the
    // restored one; before the first toggle it keeps its neutral design caption.
    if (mouse_lock_label_->text() != LockCaptionText()) {
        ShowLockState();
    }
}

void MainForm::closeEvent(QCloseEvent* event) {
    if (ended_) {
        event->accept();
        return;
    }
    const WatchedCommand watched(watch_, [] { return std::string("close"); });
    // The profile is saved first, whatever follows. A save that failed asks whether to close
    // without it; that answer decides the close, so the question about the running simulation
    // is asked only after a save that worked.
    if (const WriteResult saved = profile_.Save(s_); !saved) {
        if (!message_boxes_->AskYesNo(
                SaveFailedText(saved) +
                QCoreApplication::translate("quillom::MainForm", "\n\n不保存设置，仍要退出吗？"))) {
            event->ignore();
            return;
        }
    } else if (s_.SimulationOn && !message_boxes_->AskYesNo(QCoreApplication::translate(
                                      "quillom::MainForm", "模拟进行中，确认要退出吗？"))) {
        event->ignore();
        return;
    }
    EndProgram();
    event->accept();
}

void MainForm::CloseWithoutQuestion() {
    if (ended_) {
        return;
    }
    const WatchedCommand watched(watch_, [] { return std::string("quit"); });
    // The keys go up first: saving can take a while on a slow disk, and a close asked for from
    // outside may be cut short (a second Ctrl+C) before it is done.
    EndProgram();
    const WriteResult saved = profile_.Save(s_);
    hide();
    if (!saved) {
        emit EndedUnsaved(SaveFailedText(saved));
    }
}

void MainForm::SaveForLostDisplay() {
    // Whether or not the program has ended: a close lets go of what is held, through the
    // display, before it saves.
    if (const WriteResult saved = profile_.Save(s_); !saved) {
        emit EndedUnsaved(SaveFailedText(saved));
    }
}

void MainForm::EndProgram() {
    if (ended_) {
        return;
    }
    ended_ = true;
    for (FormTimer* t : {main_tick_timer_, holds_timer_, centre_tracking_timer_,
                         game_detection_timer_, prompt_poll_timer_}) {
        t->SetEnabled(false);
    }
    rest_->End();
    // Nothing the mapper holds may stay down in the game once the program is gone: first what
    // the engine knows it holds, in its own order, then whatever the output record still shows
    // down.
    ReleaseHeldOutputs(s_, host_);
    host_.ReleaseAllDown();
    // A question to the system is answered only once everything sent before it has been taken
    // in. An X server drops what a client sent but it had not read yet when that client is
    // gone, and a program ended by a second signal goes right after this, without the host's
    // own orderly close: the releases must be in before then.
    Point settled;
    host_.GetCursorPos(settled);
    host_.Close();
    emit ProgramEnded();
}

void MainForm::Yield() {
    // What the stage sent so far goes out before the events run, and what they send goes out
    // at once.
    const OutputBatch unbatched(host_, false);
    if (watch_ != nullptr) {
        watch_->YieldBegins();
    }
    QCoreApplication::processEvents();
    if (watch_ != nullptr) {
        watch_->YieldEnds();
    }
}

} // namespace quillom
