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
#include <type_traits>

#include "mainwindow/widgets.h"

namespace quillom {

std::span<const MainForm::Binding> MainForm::Bindings() {
    using Kind = ControlKind;
    using S = MapperState;
    // In the order ShowProfile puts the profile into the controls: the grid button by button,
    // then the rows after it one by one.
    static constexpr Binding kRows[] = {
        // The grid: element i is pad button i + 1.
        {"TextK", Kind::kKeyBox, &MainForm::TextK, &S::ButtonKeys, {.delete_unbinds = true}},
        {"CheckAT", Kind::kCheckBox, &MainForm::CheckAT, &S::ButtonAuto},
        // Which stick moves.
        {"Option1",
         Kind::kOption,
         &MainForm::Option1,
         &S::RightStickMoves,
         {.selects = false, .then = &MainForm::ShowStickRoles}},
        {"Option2",
         Kind::kOption,
         &MainForm::Option2,
         &S::RightStickMoves,
         {.selects = true, .then = &MainForm::ShowStickRoles}},
        // The option check boxes.
        {"CheckZ1", Kind::kCheckBox, &MainForm::CheckZ1, &S::SwapLeftAxes},
        {"CheckZ2", Kind::kCheckBox, &MainForm::CheckZ2, &S::SwapRightAxes},
        {"CheckMouseHide",
         Kind::kCheckBox,
         &MainForm::CheckMouseHide,
         &S::SimulateAlways,
         {.then = &MainForm::SimulateAlwaysChanged}},
        {"CheckAutoa",
         Kind::kCheckBox,
         &MainForm::CheckAutoa,
         &S::StickAutoAttack,
         {.flipped_as = CheckBox::CheckAutoa}},
        {"CheckYc",
         Kind::kCheckBox,
         &MainForm::CheckYc,
         &S::RangedMode,
         {.flipped_as = CheckBox::CheckYc}},
        {"CheckSZYD",
         Kind::kCheckBox,
         &MainForm::CheckSZYD,
         &S::DpadMoves,
         {.then = &MainForm::DpadMovesChanged, .flipped_as = CheckBox::CheckSZYD}},
        {"CheckRU", Kind::kCheckBox, &MainForm::CheckRU, &S::ExtendedAxis},
        // The key boxes beside the grid.
        {"TextKup", Kind::kKeyBox, &MainForm::TextKup, &S::PovUpKey},
        {"TextKdown", Kind::kKeyBox, &MainForm::TextKdown, &S::PovDownKey},
        {"TextkLeft", Kind::kKeyBox, &MainForm::TextkLeft, &S::PovLeftKey},
        {"TextkRight", Kind::kKeyBox, &MainForm::TextkRight, &S::PovRightKey},
        {"TextKeyGS", Kind::kKeyBox, &MainForm::TextKeyGS, &S::FollowKey},
        {"TextKeyCX", Kind::kKeyBox, &MainForm::TextKeyCX, &S::SpareKey},
        {"TextK2", Kind::kKeyBox, &MainForm::TextK2, &S::TriggerKey1},
        {"TextK3", Kind::kKeyBox, &MainForm::TextK3, &S::TriggerKey2},
        // The mouse-button buttons show the pad button bound and open the binding prompt.
        {"Command1",
         Kind::kButton,
         &MainForm::Command1,
         &S::LeftClickButton,
         {.then = &MainForm::PromptLeftClickButton}},
        {"Command2",
         Kind::kButton,
         &MainForm::Command2,
         &S::RightClickButton,
         {.then = &MainForm::PromptRightClickButton}},
        // The bars.
        {"HScroll1",
         Kind::kBar,
         &MainForm::HScroll1,
         &S::AttackPercent,
         {.value_box = &MainForm::TextGjjl, .unit = "%", .stepped_as = ScrollBar::HScroll1}},
        {"HScrollMouseSpeed",
         Kind::kBar,
         &MainForm::HScrollMouseSpeed,
         &S::MouseSpeed,
         {.value_box = &MainForm::TextMsPeed, .unit = "px"}},
        {"HScrollWaklL",
         Kind::kBar,
         &MainForm::HScrollWaklL,
         &S::WalkRadius,
         {.value_box = &MainForm::TextWalkL,
          .range_max = &S::WalkRadiusMax,
          .stepped_as = ScrollBar::HScrollWaklL}},
        // Buttons that act and stand for no field.
        {"Command3",
         Kind::kButton,
         &MainForm::Command3,
         std::nullopt,
         {.then = &MainForm::DetectPads}},
        {"Command4",
         Kind::kButton,
         &MainForm::Command4,
         std::nullopt,
         {.then = &MainForm::ShowHelp}},
        // "清空自定设置" does nothing when clicked.
        {"CommandClear", Kind::kButton, &MainForm::CommandClear, std::nullopt},
        {"CommandDef",
         Kind::kButton,
         &MainForm::CommandDef,
         std::nullopt,
         {.then = &MainForm::RestoreDefaultProfile}},
        {"CommandSave",
         Kind::kButton,
         &MainForm::CommandSave,
         std::nullopt,
         {.then = &MainForm::SaveProfile}},
        {"Label9",
         Kind::kButton,
         &MainForm::Label9,
         std::nullopt,
         {.then = &MainForm::CloseBindingPrompt}},
    };
    return kRows;
}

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
    switch (row.kind) {
    case ControlKind::kButton:
        if (row.extra.then == nullptr) {
            break;
        }
        if (auto* label = qobject_cast<ClickLabel*>(control)) {
            connect(label, &ClickLabel::clicked, this, [this, &row] { RunThen(row); });
        } else {
            connect(qobject_cast<QAbstractButton*>(control), &QAbstractButton::clicked, this,
                    [this, &row] { RunThen(row); });
        }
        break;
    case ControlKind::kCheckBox:
        connect(qobject_cast<QCheckBox*>(control), &QCheckBox::toggled, this,
                [this, &row, element](bool ticked) {
                    Flag(row, element) = ticked;
                    RunThen(row);
                });
        break;
    case ControlKind::kOption:
        connect(qobject_cast<QRadioButton*>(control), &QRadioButton::toggled, this,
                [this, &row](bool on) {
                    if (on) {
                        OptionSelected(row);
                    }
                });
        break;
    case ControlKind::kBar:
        connect(qobject_cast<QScrollBar*>(control), &QScrollBar::valueChanged, this,
                [this, &row](int value) { BarChanged(row, value); });
        break;
    case ControlKind::kKeyBox:
        connect(qobject_cast<KeyBox*>(control), &KeyBox::KeyReleased, this,
                [this, &row, element](int32_t vk) { KeyReleased(row, element, vk); });
        break;
    }
}

void MainForm::RunThen(const Binding& row) {
    if (row.extra.then != nullptr) {
        (this->*row.extra.then)();
    }
}

} // namespace quillom
