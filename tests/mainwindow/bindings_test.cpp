// SPDX-License-Identifier: GPL-3.0-or-later
// The names the binding table gives the replay tool, kind by kind: the controls a trace can
// click, tick, move or type into, each one a control of that kind in the window.
#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace quillom::test {
namespace {

using Kind = MainForm::ControlKind;
using Bindings = FormTest;

// Takes its argument by value, so the caller's list keeps its order while the copy is sorted.
// Duplicates stay in, so a name listed twice still makes a comparison fail.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Appends one name per pad button, counted from 0: for "TextK" it adds "TextK(0)", "TextK(1)" and
// so on up to kPadButtons - 1.
std::vector<std::string> WithArray(std::vector<std::string> names, const std::string& array) {
    for (int i = 0; i < kPadButtons; ++i) {
        names.push_back(array + "(" + std::to_string(i) + ")");
    }
    return names;
}

// The control names of the trace format, by the command that reaches them.
struct KindNames {
    Kind kind;
    std::vector<std::string> names;
};

// The expected names are written out by hand here and not taken from the form, so a control
// renamed or dropped in the binding table shows up as a difference. A new bindable control has to
// be added to both.
std::vector<KindNames> TraceNames() {
    return {
        {Kind::kButton,
         {"Command1", "Command2", "Command3", "Command4", "CommandClear", "CommandDef",
          "CommandSave", "Label9"}},
        {Kind::kCheckBox, WithArray({"CheckZ1", "CheckZ2", "CheckRU", "CheckYc", "CheckAutoa",
                                     "CheckMouseHide", "CheckSZYD"},
                                    "CheckAT")},
        {Kind::kOption, {"Option1", "Option2"}},
        {Kind::kBar, {"HScroll1", "HScrollMouseSpeed", "HScrollWaklL"}},
        {Kind::kKeyBox, WithArray({"TextKup", "TextKdown", "TextkLeft", "TextkRight", "TextKeyGS",
                                   "TextKeyCX", "TextK2", "TextK3"},
                                  "TextK")},
    };
}

// Needs no window, as ControlNames is static. Both sides are sorted, so the order within a kind is
// free but the set of names and their number are not.
TEST(BindingNames, AreTheTraceFormatsNamesKindByKind) {
    for (const KindNames& k : TraceNames()) {
        SCOPED_TRACE(int(k.kind));
        EXPECT_EQ(Sorted(MainForm::ControlNames(k.kind)), Sorted(k.names));
    }
}

TEST_F(Bindings, EachNameIsAControlOfItsKind) {
    Start();
    for (const KindNames& k : TraceNames()) {
        // Walks the table's own names, not the expected ones, so that a name the table offers is
        // looked up in a real window.
        for (const std::string& name : MainForm::ControlNames(k.kind)) {
            SCOPED_TRACE(name);
            QWidget* w = Get(name);
            // The casts accept subclasses too. A check box or radio button would also pass as a
            // QAbstractButton, so the button case is the loosest one; the test above is what keeps
            // each name under its kind.
            switch (k.kind) {
            // Label9, the close mark of the prompt, is a ClickLabel and not a Qt button, hence the
            // second cast.
            case Kind::kButton:
                EXPECT_TRUE(qobject_cast<QAbstractButton*>(w) != nullptr ||
                            qobject_cast<ClickLabel*>(w) != nullptr);
                break;
            case Kind::kCheckBox:
                EXPECT_NE(qobject_cast<QCheckBox*>(w), nullptr);
                break;
            case Kind::kOption:
                EXPECT_NE(qobject_cast<QRadioButton*>(w), nullptr);
                break;
            case Kind::kBar:
                EXPECT_NE(qobject_cast<QScrollBar*>(w), nullptr);
                break;
            case Kind::kKeyBox:
                EXPECT_NE(qobject_cast<KeyBox*>(w), nullptr);
                break;
            }
        }
    }
}

} // namespace
} // namespace quillom::test
