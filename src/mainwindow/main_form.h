// SPDX-License-Identifier: GPL-3.0-or-later
// MainForm: the tool's one window. It shows the profile and the live state in MapperState and
// lets the user edit them (its controls' handlers write the fields), shows what the engine tells
// its StateView, runs the five timers whose expiries drive the engine, and asks the user what
// needs an answer (start-up failures, a failed save, the close). What is not the window comes
// from its creator or lives beside it: the state, the recorded host it sends through (which
// keeps the record of what is down), the profile file (ProfileStore), the side windows and the
// message boxes; the ticks' sleep at rest is TickRest's.
//
// The class is split by concern: layout.cpp (the design), bindings.cpp (the table of the
// controls that stand for fields or that the user reaches by name, and what each kind does),
// main_form.cpp (start-up, timers, command buttons, exit), option_controls.cpp (the controls'
// handlers and the fields the engine changed), key_capture.cpp, binding_prompt.cpp,
// live_view.cpp, pad_selection.cpp and game_detection.cpp.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mapper_state.h"
#include "engine/state_view.h"
#include "host/recorded_host.h"
#include "mainwindow/shown_state.h"
#include "profile/profile_store.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace quillom {

class ClickLabel;
class FormTimer;
class FrameBox;
class KeyBox;
class Lamp;
class LineWidget;
class MessageBoxes;
class FramePacer;
class PaintClock;
class SessionWatch;
class ShapeWidget;
class SideWindows;
class StickPreview;
class TickRest;
class WindowCoverWatch;

class MainForm final : public QWidget, public StateView, public ShownState {
    Q_OBJECT
public:
    struct Setup {
        MapperState& state;
        // What the window and the engine send through, with its record of what is down; the
        // creator makes it over the platform's host and keeps it for the window's life.
        RecordedHost& host;
        // TheSets.txt beside the executable (or wherever the creator keeps the profile).
        std::filesystem::path profile_path;
        // nullptr: no side windows (no help window, no web panel).
        SideWindows* side_windows = nullptr;
        // nullptr: real modal message boxes.
        MessageBoxes* message_boxes = nullptr;
        // false: no timer runs by itself; every expiry comes from FireTimer.
        bool timers_run = true;
        // The stick drawings paint at most once in this many milliseconds (0: every change at
        // once, which tests comparing each tick's picture want). The program uses one display
        // frame, kDisplayFrameMs.
        int stick_frame_ms = 0;
        // The clock that paces those paints; nullptr: Qt's.
        PaintClock* paint_clock = nullptr;
        // The profile's folder may not exist yet (the user's configuration folder): each save
        // first creates what is missing of it.
        bool create_profile_folder = false;
        // What the user does in the window and what its timers run is told to this recording
        // of the session; nullptr: nothing is recorded.
        SessionWatch* session_watch = nullptr;
    };
    // About one frame of a 60 Hz display.
    static constexpr int kDisplayFrameMs = 16;
    // One frame of a display that shows `refresh_hz` frames a second, in whole milliseconds
    // (rounded down, so that no frame is missed); kDisplayFrameMs for a rate no display has.
    static int DisplayFrameMs(double refresh_hz);

    // The five timers; their design names (objectName) in the same order are TimerMain,
    // TimerMouseKey, Timer1, Timer2 and TimerBD.
    enum class TimerId {
        kMainTick,       // 5 ms: the main tick
        kHolds,          // 50 ms: the follow-key and auto-attack holds
        kCentreTracking, // 2 s: the centre tracking, until the set-centre chord
        kGameDetection,  // 2 s: the game detection and the status line
        kPromptPoll,     // 20 ms: the binding prompt's poll, while it is open
    };

    // The kinds of control the binding table holds.
    enum class ControlKind : uint8_t {
        kButton,   // clicked: a command button, or the label that closes the binding prompt
        kCheckBox, // ticked or not: a flag
        kOption,   // one of a pair of option buttons: a flag that the selected one sets
        kBar,      // a scroll bar with the box that shows its value: a number
        kKeyBox,   // a key released in it binds that key: a key code
    };
    // The design names of the controls of one kind in the binding table, every element of an
    // array among them ("CheckZ1", ..., "CheckAT(0)" to "CheckAT(31)"). They do not need a window.
    static std::vector<std::string> ControlNames(ControlKind kind);

    // Builds the window and runs its start-up. The timers deliver expiries from the first
    // turn of the event loop on (when `timers_run`).
    explicit MainForm(const Setup& setup, QWidget* parent = nullptr);
    ~MainForm() override;

    // The control whose design name (QObject::objectName) is `name`: "HScroll1", "TextK(4)".
    template <typename T = QWidget> T* Control(const QString& name) const {
        return findChild<T*>(name);
    }
    const FormTimer& Timer(TimerId id) const;
    // One expiry of the timer; nothing happens while it is not enabled.
    void FireTimer(TimerId id);

    // The window's width in units of 1/1440 inch (15 to a pixel at 96 dpi).
    void SetWidthTwips(int twips);

    // --- Procedures the window's handlers and timers run --------------------------------
    // The profile into the controls.
    void ShowProfile();
    // A value put into a bar, as the user or the program would: refused (false, nothing
    // runs) outside the bar's range, else the bar's handler has run if the value changed.
    bool SetBarValue(QScrollBar* bar, int64_t value);
    // The pad list rebuilt, and the current or first pad selected.
    void DetectPads();
    // The user picks entry `index` of the pad list (ComboJoy); SelectPad runs.
    void PickPad(int index);
    // The selected entry's pad becomes the polled pad; its trigger rests are captured.
    void SelectPad();
    // The 2-second game detection and status line.
    void RunGameDetection();
    // The binding prompt: opened for the left (1) or right (2) mouse button, one poll, closed.
    void OpenBindingPrompt(int32_t which);
    void PollBindingPrompt();
    void CloseBindingPrompt();
    // A key released in a key box, as its handler receives it.
    void KeyReleasedIn(KeyBox* box, int32_t vk);

    // --- Sleeping while nothing can change (TickRest) -------------------------------------
    // The main tick and the holds stage stop once a tick of each sent nothing and changed
    // nothing while the selected pad can wake them or none is selected; they start again on
    // the pad's report and on a change of the state made by anything else.
    bool Asleep() const;
    // The pad reported (its wake descriptor turned readable): a sleeping tick runs at once.
    void PadReported();
    // The events waiting have been handled (the event loop is about to sleep, or a replayed
    // command has run): a state they changed wakes the ticks.
    void EventsHandled();

    // Ends the program: no timer runs again, every key and mouse button the mapper holds is
    // let go, then every key and button still down by the output record, and no input is sent
    // from then on. The close runs it when it is confirmed or needs no question; the program's
    // entry runs it when the application quits otherwise.
    void EndProgram();
    // A close that asks nothing (a termination signal, the desktop session's end): the program
    // ends as above, then the profile is saved and the window hidden. Nobody may be there to see
    // a box: a save that fails is told by EndedUnsaved instead.
    void CloseWithoutQuestion();
    // The display is gone and the program ends without its event loop: the profile is saved as
    // a close without a question saves it, and nothing of the display is touched (nothing is let
    // go: what the server held went with it). A save that fails is told by EndedUnsaved.
    void SaveForLostDisplay();
    // The program has ended.
    bool Ended() const { return ended_; }

    // The window system says that other windows lie over the whole window (a game in front),
    // or no longer: while covered the live view is not drawn, and it catches up when the
    // window can be seen again.
    void WindowCovered(bool covered);

    // --- StateView (what the engine tells the window) --------------------------------------
    void FieldChanged(const FieldMember& field) override;
    void ShowPadState() override;
    void DrawStickPreviews(const StickReading& left, const StickReading& right) override;
    void Yield() override;

    // --- ShownState (what a report's trial compares with) ----------------------------------
    bool LampsShown(const MapperState& s) const override;
    bool SticksShown(const MapperState& s, const StickReading& left,
                     const StickReading& right) const override;

signals:
    // The program ends: every held key and button has been let go, no input leaves any more and
    // no timer runs again.
    void ProgramEnded();
    // The close without a question could not save the profile; `text` says so and why, as the
    // box of a failed save would.
    void EndedUnsaved(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Shown again or restored from the taskbar: the live view catches up.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // layout.cpp
    void BuildDesign();
    void BuildTopStrip();
    void BuildFrame();
    void BuildGrid();
    void BuildPrompt();
    QLabel* NewButtonLabel(int i);
    Lamp* NewButtonLamp(int i);
    KeyBox* NewButtonKeyBox(int i);
    QCheckBox* NewButtonAutoBox(int i);
    void ConnectHandlers();

    // bindings.cpp: one row for each control that stands for a field of MapperState or that
    // the user reaches by name; an array of controls (the grid) is one row, its element i
    // standing for element i + 1 of the field.
    struct Binding;
    static std::span<const Binding> Bindings();
    // The grid's row of that kind: its key boxes or its auto boxes.
    static const Binding& GridRow(ControlKind kind);
    QWidget* BoundControl(const Binding& row, int element) const;
    // Names the control (element `element` of an array) and connects its handler.
    void BindControl(const Binding& row, QWidget* control, int element);
    // The row's field (element `element` of an array) as a number or a flag.
    int32_t& Number(const Binding& row, int element);
    bool& Flag(const Binding& row, int element);
    // What else the row's control does after its field is stored, if anything.
    void RunThen(const Binding& row);

    // main_form.cpp
    void RunStartup();
    void RunStartupStep(const std::function<void()>& step);
    void CreateGridEntry(int i);
    void MakeTimers();
    void RestoreDefaultProfile();
    void SaveProfile();
    void ShowHelp();
    FormTimer& TimerRef(TimerId id);

    // option_controls.cpp
    // The field into the control, as ShowProfile does.
    void ShowBinding(const Binding& row, int element);
    void SelectOption(const Binding& row);
    void OptionSelected(const Binding& row);
    void BarChanged(const Binding& row, int value);
    void ShowBarValue(const Binding& row, int value);
    // The bar's value into its value box.
    void ShowBarValue(const QScrollBar& bar);
    void ShowStickRoles();
    void SimulateAlwaysChanged();
    void DpadMovesChanged();
    // The lock label tells MouseLocked.
    void ShowLockState();

    // key_capture.cpp
    void KeyReleased(const Binding& row, int element, int32_t vk);

    // binding_prompt.cpp
    void PromptLeftClickButton();
    void PromptRightClickButton();

    // live_view.cpp
    // Lights the lamps ShowPadState asked for, at most once a frame and only while the window
    // can be seen.
    void ShowLamps();
    // Shown or restored: the lamps and stick drawings that changed while the window could not
    // be seen.
    void ShowUnseenChanges();
    // Lights the lamps ShowPadState asked for last (the pacer's painter).
    void LightLamps();
    // Paced, and minimised, hidden or covered: the live view is not drawn.
    bool Unseen() const;

    // The two stages the 5 ms and 50 ms timers run, through the rest that lets them sleep.
    void RunMainTick();
    void RunHolds();

    MapperState& s_;
    RecordedHost& host_;
    ProfileStore profile_;
    std::unique_ptr<SideWindows> own_side_windows_;
    SideWindows* side_windows_;
    std::unique_ptr<MessageBoxes> own_message_boxes_;
    MessageBoxes* message_boxes_;
    SessionWatch* watch_;
    bool ended_ = false;
    std::unique_ptr<TickRest> rest_;
    // The lamps ShowPadState asked for last and those lit (their bits); none before the first.
    std::optional<uint64_t> lamps_wanted_;
    std::optional<uint64_t> lamps_lit_;
    // Paints of the live view are paced to one a frame of `frame_ms_` (0: every change at once,
    // seen or not) by `pacer_`, the lamps as its painter `lamps_painter_`.
    int frame_ms_ = 0;
    FramePacer* pacer_ = nullptr;
    int lamps_painter_ = -1;
    // What tells that the window is covered (none where nobody can tell), and whether it is.
    std::unique_ptr<WindowCoverWatch> cover_watch_;
    bool covered_ = false;

    // --- Controls --------------------------------------------------------------------------
    // Each keeps its design name as its objectName (beside it here), which the binding table,
    // the replay tool and the traces use; those in the binding table are named by it.
    // Top strip.
    QLabel* pad_list_caption_ = nullptr;        // Label3
    QComboBox* pad_list_ = nullptr;             // ComboJoy
    QPushButton* detect_pads_button_ = nullptr; // Command3
    QPushButton* help_button_ = nullptr;        // Command4
    QLabel* grid_caption_ = nullptr;            // Label8
    // The frame of the stick and mouse settings, and its contents.
    FrameBox* move_attack_frame_ = nullptr;            // Frame1
    QRadioButton* left_stick_moves_option_ = nullptr;  // Option1
    QRadioButton* right_stick_moves_option_ = nullptr; // Option2
    StickPreview* left_stick_preview_ = nullptr;       // Picture1
    StickPreview* right_stick_preview_ = nullptr;      // Picture2
    QCheckBox* swap_left_axes_box_ = nullptr;          // CheckZ1
    QCheckBox* swap_right_axes_box_ = nullptr;         // CheckZ2
    QCheckBox* extended_axis_box_ = nullptr;           // CheckRU
    QLabel* stick_roles_label_ = nullptr;              // Label4
    KeyBox* dpad_up_key_box_ = nullptr;                // TextKup
    std::array<ShapeWidget*, 5> dpad_lamps_{};         // Shapepov: 1..4, element 0 unused
    ShapeWidget* dpad_centre_ = nullptr;               // Shape3
    KeyBox* dpad_left_key_box_ = nullptr;              // TextkLeft
    KeyBox* dpad_right_key_box_ = nullptr;             // TextkRight
    QLabel* mouse_lock_label_ = nullptr;               // LabelMsST
    KeyBox* dpad_down_key_box_ = nullptr;              // TextKdown
    QCheckBox* dpad_moves_box_ = nullptr;              // CheckSZYD
    QLabel* follow_key_caption_ = nullptr;             // Label2
    KeyBox* follow_key_box_ = nullptr;                 // TextKeyGS
    KeyBox* spare_key_box_ = nullptr;                  // TextKeyCX
    QPushButton* left_click_button_ = nullptr;         // Command1
    QLabel* left_click_caption_ = nullptr;             // Label5
    QPushButton* right_click_button_ = nullptr;        // Command2
    QLabel* right_click_caption_ = nullptr;            // Label6
    QCheckBox* ranged_mode_box_ = nullptr;             // CheckYc
    QCheckBox* stick_auto_attack_box_ = nullptr;       // CheckAutoa
    QCheckBox* simulate_always_box_ = nullptr;         // CheckMouseHide
    QLabel* mouse_speed_caption_ = nullptr;            // Label1
    QScrollBar* mouse_speed_bar_ = nullptr;            // HScrollMouseSpeed
    QLineEdit* mouse_speed_value_ = nullptr;           // TextMsPeed
    QLabel* walk_radius_caption_ = nullptr;            // Label10
    QScrollBar* walk_radius_bar_ = nullptr;            // HScrollWaklL
    QLineEdit* walk_radius_value_ = nullptr;           // TextWalkL
    QLabel* attack_percent_caption_ = nullptr;         // Label7
    QScrollBar* attack_percent_bar_ = nullptr;         // HScroll1
    QLineEdit* attack_percent_value_ = nullptr;        // TextGjjl
    QLabel* status_line_ = nullptr;                    // LabelInf
    // The binding grid: element i of each array is pad button i + 1.
    ShapeWidget* grid_border_ = nullptr;                      // Shape6
    std::array<QLabel*, kPadButtons> button_labels_{};        // LabKn
    std::array<Lamp*, kPadButtons> button_lamps_{};           // LabKS
    std::array<KeyBox*, kPadButtons> button_key_boxes_{};     // TextK
    std::array<QCheckBox*, kPadButtons> button_auto_boxes_{}; // CheckAT
    QLabel* trigger1_label_ = nullptr;                        // LabKn2
    Lamp* trigger1_lamp_ = nullptr;                           // LabKS2
    KeyBox* trigger1_key_box_ = nullptr;                      // TextK2
    QLabel* trigger2_label_ = nullptr;                        // LabKn3
    Lamp* trigger2_lamp_ = nullptr;                           // LabKS3
    KeyBox* trigger2_key_box_ = nullptr;                      // TextK3
    QPushButton* clear_button_ = nullptr;                     // CommandClear
    QPushButton* defaults_button_ = nullptr;                  // CommandDef
    QPushButton* save_button_ = nullptr;                      // CommandSave
    // The mouse-button binding prompt.
    QFrame* binding_prompt_ = nullptr;        // Picture3
    ClickLabel* prompt_close_mark_ = nullptr; // Label9
    QLabel* prompt_text_ = nullptr;           // LabelTs
    // Timers.
    FormTimer* main_tick_timer_ = nullptr;       // TimerMain
    FormTimer* holds_timer_ = nullptr;           // TimerMouseKey
    FormTimer* centre_tracking_timer_ = nullptr; // Timer1
    FormTimer* game_detection_timer_ = nullptr;  // Timer2
    FormTimer* prompt_poll_timer_ = nullptr;     // TimerBD
};

} // namespace quillom
