// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the simulated host for the window tests: its start, its profile file and
// reading its controls.
#include "form_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <fstream>
#include <sstream>

namespace quillom::test {

// Sets up a main window over a profile file in the fixture's temporary folder and reads its
// controls by name. WriteProfile belongs before Start, which builds the form from the fixture's
// members; TextOf, Checked and BarValueOf need the form and so come after it.
std::vector<std::string> DefaultProfileLines() {
    std::vector<std::string> lines = {"87,0"};
    // Twelve keys are given; the other 20 elements are zero and become "0,#FALSE#".
    const int keys[32] = {49, 50, 51, 52, 0, 0, 32, 81, 18, 27, 90, 9};
    for (int k : keys) {
        lines.push_back(std::to_string(k) + ",#FALSE#");
    }
    // One line, 32 keys and these 14 make the 47 lines. They carry no names, so their order
    // matters.
    for (const char* l :
         {"5,6", "84,74,83,67", "#FALSE#,#FALSE#,#FALSE#,#TRUE#,#TRUE#", "0", "9000", "18000",
          "27000", "36000", "20", "10", "#FALSE#", "#FALSE#,50", "0,0", "#FALSE#"}) {
        lines.emplace_back(l);
    }
    return lines;
}

FormTest::FormTest() {
    host.SetClip(Rect{0, 0, 1920, 1080});
}

// `form` is declared last and so destroyed first, while the state, output and boxes it was given
// still exist.
FormTest::~FormTest() = default;

void FormTest::Start(SideWindows* side_windows) {
    MainForm::Setup setup{state,         output,
                          ProfilePath(), side_windows != nullptr ? side_windows : &no_side_windows,
                          &boxes,        false};
    setup.stick_frame_ms = frame_ms;
    setup.paint_clock = paint_clock;
    form = std::make_unique<MainForm>(setup);
    form->show();
}

std::filesystem::path FormTest::ProfilePath() const {
    return std::filesystem::path(dir.path().toStdString()) / "TheSets.txt";
}

void FormTest::WriteProfile(const std::vector<std::string>& lines) {
    // Binary mode keeps the CR LF exactly as written, and opening the file empties an earlier
    // profile.
    std::ofstream out(ProfilePath(), std::ios::binary);
    for (const std::string& l : lines) {
        out << l << "\r\n";
    }
}

std::string FormTest::ReadProfile() const {
    std::ifstream in(ProfilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FormTest::TextOf(const std::string& name) const {
    QWidget* w = Get(name);
    if (auto* l = qobject_cast<QLabel*>(w)) {
        return l->text().toStdString();
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return e->text().toStdString();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        return b->text().toStdString();
    }
    // Throwing keeps a control of another kind from passing for one whose text is empty.
    throw std::runtime_error(name + " has no text");
}

bool FormTest::Checked(const std::string& name) const {
    return Get<QAbstractButton>(name)->isChecked();
}

int FormTest::BarValueOf(const std::string& name) const {
    return Get<QScrollBar>(name)->value();
}

} // namespace quillom::test
