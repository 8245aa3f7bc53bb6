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

// A row whose design name is its member's name: the control, its kind, its field, and what
// else the row says (the designators of Binding::Extra).
// clang-format off
#define QUILLOM_BIND(control, kind, field, ...) \
    Binding{#control, ControlKind::kind, &MainForm::control, &MapperState::field, {__VA_ARGS__}}
// A button that stands for no field and only acts.
#define QUILLOM_BUTTON(control, ...) \
    Binding{#control, ControlKind::kButton, &MainForm::control, std::nullopt, {__VA_ARGS__}}
// clang-format on

std::span<const MainForm::Binding> MainForm::Bindings() {
    // In the order ShowProfile puts the profile into the controls: the grid button by button,
    // then the rows after it one by one.
    static constexpr Binding kRows[] = {
        // The grid: element i is pad button i + 1.
        QUILLOM_BIND(TextK, kKeyBox, ButtonKeys, .delete_unbinds = true),
        QUILLOM_BIND(CheckAT, kCheckBox, ButtonAuto),
        // Which stick moves.
        QUILLOM_BIND(Option1, kOption, RightStickMoves, .selects = false,
                     .then = &MainForm::ShowStickRoles),
        QUILLOM_BIND(Option2, kOption, RightStickMoves, .selects = true,
                     .then = &MainForm::ShowStickRoles),
        // The option check boxes; the engine's chords turn three of their fields over.
        QUILLOM_BIND(CheckZ1, kCheckBox, SwapLeftAxes),
        QUILLOM_BIND(CheckZ2, kCheckBox, SwapRightAxes),
        QUILLOM_BIND(CheckMouseHide, kCheckBox, SimulateAlways,
                     .then = &MainForm::SimulateAlwaysChanged),
        QUILLOM_BIND(CheckAutoa, kCheckBox, StickAutoAttack),
        QUILLOM_BIND(CheckYc, kCheckBox, RangedMode),
        QUILLOM_BIND(CheckSZYD, kCheckBox, DpadMoves, .then = &MainForm::DpadMovesChanged),
        QUILLOM_BIND(CheckRU, kCheckBox, ExtendedAxis),
        // The key boxes beside the grid.
        QUILLOM_BIND(TextKup, kKeyBox, PovUpKey),
        QUILLOM_BIND(TextKdown, kKeyBox, PovDownKey),
        QUILLOM_BIND(TextkLeft, kKeyBox, PovLeftKey),
        QUILLOM_BIND(TextkRight, kKeyBox, PovRightKey),
        QUILLOM_BIND(TextKeyGS, kKeyBox, FollowKey),
        QUILLOM_BIND(TextKeyCX, kKeyBox, SpareKey),
        QUILLOM_BIND(TextK2, kKeyBox, TriggerKey1),
        QUILLOM_BIND(TextK3, kKeyBox, TriggerKey2),
        // The mouse-button buttons show the pad button bound and open the binding prompt.
        QUILLOM_BIND(Command1, kButton, LeftClickButton, .then = &MainForm::PromptLeftClickButton),
        QUILLOM_BIND(Command2, kButton, RightClickButton,
                     .then = &MainForm::PromptRightClickButton),
        // The bars with their value boxes; the engine steps two of their fields.
        QUILLOM_BIND(HScroll1, kBar, AttackPercent, .value_box = &MainForm::TextGjjl),
        QUILLOM_BIND(HScrollMouseSpeed, kBar, MouseSpeed, .value_box = &MainForm::TextMsPeed),
        QUILLOM_BIND(HScrollWaklL, kBar, WalkRadius, .value_box = &MainForm::TextWalkL),
        // The buttons that only act. "清空自定设置" does nothing when clicked.
        QUILLOM_BUTTON(Command3, .then = &MainForm::DetectPads),
        QUILLOM_BUTTON(Command4, .then = &MainForm::ShowHelp),
        QUILLOM_BUTTON(CommandClear),
        QUILLOM_BUTTON(CommandDef, .then = &MainForm::RestoreDefaultProfile),
        QUILLOM_BUTTON(CommandSave, .then = &MainForm::SaveProfile),
        QUILLOM_BUTTON(Label9, .then = &MainForm::CloseBindingPrompt),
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
