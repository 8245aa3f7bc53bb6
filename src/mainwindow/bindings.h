// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the window's binding table (bindings.cpp): what the window's own files need to walk
// it. Not for use outside the window.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "engine/mapper_state.h"
#include "mainwindow/main_form.h"

namespace quillom {

struct MainForm::Binding {
    // The member that holds the control, or the grid's array of them.
    using Control =
        std::variant<QPushButton * MainForm::*, ClickLabel * MainForm::*, QCheckBox * MainForm::*,
                     QRadioButton * MainForm::*, QScrollBar * MainForm::*, KeyBox * MainForm::*,
                     std::array<QCheckBox*, kPadButtons> MainForm::*,
                     std::array<KeyBox*, kPadButtons> MainForm::*>;

    // What some rows say besides their field, by kind.
    struct Extra {
        // A key box where Delete unbinds (the grid) rather than binding code 46.
        bool delete_unbinds = false;
        // An option button: the value its field takes when it is selected.
        bool selects = false;
        // A bar: the box that shows its value (the number, then the unit its field's row
        // gives). The bar's range from ShowProfile on is its field's.
        QLineEdit* MainForm::*value_box = nullptr;
        // What else the control does, after its field is stored: when it changes, or when it is
        // clicked (a button).
        void (MainForm::*then)() = nullptr;
    };

    // The design name (the control's objectName); an array's elements are "name(i)".
    std::string_view name;
    ControlKind kind;
    Control control;
    // The MapperState field the control stands for; none for a button that only acts.
    std::optional<FieldMember> field;
    Extra extra{};

    // An array of controls, element i standing for element i + 1 of an array field.
    bool IsGrid() const { return field.has_value() && IsArray(*field); }
    // How many controls the row binds.
    int Count() const { return IsGrid() ? ElementCount(*field) : 1; }
};

} // namespace quillom
