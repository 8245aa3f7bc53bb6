// SPDX-License-Identifier: GPL-3.0-or-later
// The binding table: each control that stands for a field of MapperState or that the user
// reaches by name, with its design name and its kind. Naming the controls, connecting their
// handlers, ShowProfile, key capture and the replay tool's names all walk it.
#include "mainwindow/bindings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "mainwindow/session_watch.h"
#include "mainwindow/widgets.h"

namespace quillom {

// A row: the control's design name, its member, its kind, its field, and what else the row says
// (the designators of Binding::Extra).
// clang-format off
#define QUILLOM_BIND(name, control, kind, field, ...) \
    Binding{name, ControlKind::kind, &MainForm::control, &MapperState::field, {__VA_ARGS__}}
// A button that stands for no field and only acts.
#define QUILLOM_BUTTON(name, control, ...) \
    Binding{name, ControlKind::kButton, &MainForm::control, std::nullopt, {__VA_ARGS__}}
// clang-format on

std::span<const MainForm::Binding> MainForm::Bindings() {
    // In the order ShowProfile puts the profile into the controls: the grid button by button,
    // then the rows after it one by one.
    static constexpr Binding kRows[] = {
        // The grid: element i is pad button i + 1.
        QUILLOM_BIND("TextK", button_key_boxes_, kKeyBox, ButtonKeys, .delete_unbinds = true),
        QUILLOM_BIND("CheckAT", button_auto_boxes_, kCheckBox, ButtonAuto),
        // Which stick moves.
        QUILLOM_BIND("Option1", left_stick_moves_option_, kOption, RightStickMoves,
                     .selects = false, .then = &MainForm::ShowStickRoles),
        QUILLOM_BIND("Option2", right_stick_moves_option_, kOption, RightStickMoves,
                     .selects = true, .then = &MainForm::ShowStickRoles),
        // The option check boxes; the engine's chords turn three of their fields over.
        QUILLOM_BIND("CheckZ1", swap_left_axes_box_, kCheckBox, SwapLeftAxes),
        QUILLOM_BIND("CheckZ2", swap_right_axes_box_, kCheckBox, SwapRightAxes),
        QUILLOM_BIND("CheckMouseHide", simulate_always_box_, kCheckBox, SimulateAlways,
                     .then = &MainForm::SimulateAlwaysChanged),
        QUILLOM_BIND("CheckAutoa", stick_auto_attack_box_, kCheckBox, StickAutoAttack),
        QUILLOM_BIND("CheckYc", ranged_mode_box_, kCheckBox, RangedMode),
        QUILLOM_BIND("CheckSZYD", dpad_moves_box_, kCheckBox, DpadMoves,
                     .then = &MainForm::DpadMovesChanged),
        QUILLOM_BIND("CheckRU", extended_axis_box_, kCheckBox, ExtendedAxis),
        // The key boxes beside the grid.
        QUILLOM_BIND("TextKup", dpad_up_key_box_, kKeyBox, PovUpKey),
        QUILLOM_BIND("TextKdown", dpad_down_key_box_, kKeyBox, PovDownKey),
        QUILLOM_BIND("TextkLeft", dpad_left_key_box_, kKeyBox, PovLeftKey),
        QUILLOM_BIND("TextkRight", dpad_right_key_box_, kKeyBox, PovRightKey),
        QUILLOM_BIND("TextKeyGS", follow_key_box_, kKeyBox, FollowKey),
        QUILLOM_BIND("TextKeyCX", spare_key_box_, kKeyBox, SpareKey),
        QUILLOM_BIND("TextK2", trigger1_key_box_, kKeyBox, TriggerKey1),
        QUILLOM_BIND("TextK3", trigger2_key_box_, kKeyBox, TriggerKey2),
        // The mouse-button buttons show the pad button bound and open the binding prompt.
        QUILLOM_BIND("Command1", left_click_button_, kButton, LeftClickButton,
                     .then = &MainForm::PromptLeftClickButton),
        QUILLOM_BIND("Command2", right_click_button_, kButton, RightClickButton,
                     .then = &MainForm::PromptRightClickButton),
        // The bars with their value boxes; the engine steps two of their fields.
        QUILLOM_BIND("HScroll1", attack_percent_bar_, kBar, AttackPercent,
                     .value_box = &MainForm::attack_percent_value_),
        QUILLOM_BIND("HScrollMouseSpeed", mouse_speed_bar_, kBar, MouseSpeed,
                     .value_box = &MainForm::mouse_speed_value_),
        QUILLOM_BIND("HScrollWaklL", walk_radius_bar_, kBar, WalkRadius,
                     .value_box = &MainForm::walk_radius_value_),
        // The buttons that only act. "清空自定设置" does nothing when clicked.
        QUILLOM_BUTTON("Command3", detect_pads_button_, .then = &MainForm::DetectPads),
        QUILLOM_BUTTON("Command4", help_button_, .then = &MainForm::ShowHelp),
        QUILLOM_BUTTON("CommandClear", clear_button_),
        QUILLOM_BUTTON("CommandDef", defaults_button_, .then = &MainForm::RestoreDefaultProfile),
        QUILLOM_BUTTON("CommandSave", save_button_, .then = &MainForm::SaveProfile),
        QUILLOM_BUTTON("Label9", prompt_close_mark_, .then = &MainForm::CloseBindingPrompt),
    };
    return kRows;
}

#undef QUILLOM_BIND
#undef QUILLOM_BUTTON

std::vector<std::string> MainForm::ControlNames(ControlKind kind) {
    std::vector<std::string> names;
    for (const Binding& row : Bindings()) {
        if (row.kind != kind) {
            continue;
        }
        if (!row.IsGrid()) {
            names.emplace_back(row.name);
            continue;
        }
        for (int i = 0; i < row.Count(); ++i) {
            names.push_back(std::string(row.name) + "(" + std::to_string(i) + ")");
        }
    }
    return names;
}

const MainForm::Binding& MainForm::GridRow(ControlKind kind) {
    for (const Binding& row : Bindings()) {
        if (row.kind == kind && row.IsGrid()) {
            return row;
        }
    }
    throw std::logic_error("the binding table has no grid row of that kind");
}

QWidget* MainForm::BoundControl(const Binding& row, int element) const {
    return std::visit(
        [&]<typename T>(T MainForm::*member) -> QWidget* {
            if constexpr (std::is_pointer_v<T>) {
                return this->*member;
            } else {
                return (this->*member)[std::size_t(element)];
            }
        },
        row.control);
}

int32_t& MainForm::Number(const Binding& row, int element) {
    return *std::get<int32_t*>(*ElementOf(s_, *row.field, row.IsGrid() ? element + 1 : 1));
}

bool& MainForm::Flag(const Binding& row, int element) {
    return *std::get<bool*>(*ElementOf(s_, *row.field, row.IsGrid() ? element + 1 : 1));
}

void MainForm::BindControl(const Binding& row, QWidget* control, int element) {
    const QString name = QString::fromUtf8(row.name.data(), qsizetype(row.name.size()));
    control->setObjectName(row.IsGrid() ? QStringLiteral("%1(%2)").arg(name).arg(element) : name);
    // A recording names what the user did as the replay tool's command does it, by the
    // control's name.
    const auto command = [control](const char* verb, const std::string& value = {}) {
        return std::string(verb) + " " + control->objectName().toStdString() +
               (value.empty() ? "" : " " + value);
    };
    switch (row.kind) {
    case ControlKind::kButton:
        if (row.extra.then == nullptr) {
            break;
        }
        if (auto* label = qobject_cast<ClickLabel*>(control)) {
            connect(label, &ClickLabel::clicked, this, [this, &row, command] {
                const WatchedCommand watched(watch_, [&] { return command("click"); });
                RunThen(row);
            });
        } else {
            connect(qobject_cast<QAbstractButton*>(control), &QAbstractButton::clicked, this,
                    [this, &row, command] {
                        const WatchedCommand watched(watch_, [&] { return command("click"); });
                        RunThen(row);
                    });
        }
        break;
    case ControlKind::kCheckBox:
        connect(qobject_cast<QCheckBox*>(control), &QCheckBox::toggled, this,
                [this, &row, element, command](bool ticked) {
                    const WatchedCommand watched(
                        watch_, [&] { return command("check", ticked ? "1" : "0"); });
                    Flag(row, element) = ticked;
                    RunThen(row);
                });
        break;
    case ControlKind::kOption:
        connect(qobject_cast<QRadioButton*>(control), &QRadioButton::toggled, this,
                [this, &row, command](bool on) {
                    if (on) {
                        const WatchedCommand watched(watch_, [&] { return command("option"); });
                        OptionSelected(row);
                    }
                });
        break;
    case ControlKind::kBar:
        connect(qobject_cast<QScrollBar*>(control), &QScrollBar::valueChanged, this,
                [this, &row, command](int value) {
                    const WatchedCommand watched(
                        watch_, [&] { return command("bar", std::to_string(value)); });
                    BarChanged(row, value);
                });
        break;
    case ControlKind::kKeyBox:
        connect(qobject_cast<KeyBox*>(control), &KeyBox::KeyReleased, this,
                [this, &row, element, command](int32_t vk) {
                    const WatchedCommand watched(
                        watch_, [&] { return command("key", std::to_string(vk)); });
                    KeyReleased(row, element, vk);
                });
        break;
    }
}

void MainForm::RunThen(const Binding& row) {
    if (row.extra.then != nullptr) {
        (this->*row.extra.then)();
    }
}

} // namespace quillom
