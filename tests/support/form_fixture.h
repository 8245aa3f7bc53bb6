// SPDX-License-Identifier: GPL-3.0-or-later
// A main window on the simulated host with its timers driven by hand, its message boxes
// answered by script, and its profile file in a fresh temporary folder.
#pragma once

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/mapper_state.h"
#include "host/recorded_host.h"
#include "host/sim/sim_host.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/main_form.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/side_windows.h"
#include "mainwindow/stick_preview.h"
#include "mainwindow/widgets.h"

namespace quillom::test {

// Side windows whose web panel refuses to load, as a failing start-up step.
class RefusingSideWindows final : public SideWindows {
public:
    QString LoadWebPanel(QWidget&, SetWidthTwips) override {
        return QString::fromUtf8("无法打开网页");
    }
    void ShowHelp(QWidget&) override { ++help_shown; }
    int help_shown = 0;
};

// The 47 lines of the default profile file, without their CR LF.
std::vector<std::string> DefaultProfileLines();

class FormTest : public ::testing::Test {
protected:
    FormTest();
    ~FormTest() override;

    // Creates the window and runs its start-up, then shows it (offscreen).
    void Start(SideWindows* side_windows = nullptr);
    std::filesystem::path ProfilePath() const;
    // Writes `lines` as the profile file, each ended by CR LF.
    void WriteProfile(const std::vector<std::string>& lines);
    std::string ReadProfile() const;

    template <typename T = QWidget> T* Get(const std::string& name) const {
        T* w = form->Control<T>(QString::fromStdString(name));
        if (w == nullptr) {
            throw std::runtime_error("no control named " + name);
        }
        return w;
    }
    // A label's, text box's or button's text, in UTF-8.
    std::string TextOf(const std::string& name) const;
    bool Checked(const std::string& name) const;
    int BarValueOf(const std::string& name) const;

    // Set before Start: the live view paced to frames of this length on this clock, as the
    // program has it (0: every change drawn at once).
    int frame_ms = 0;
    PaintClock* paint_clock = nullptr;

    QTemporaryDir dir;
    MapperState state;
    SimHost host;
    // What the window sends through: the simulated host with the record of what is down.
    RecordedHost output{host};
    AnsweredMessageBoxes boxes;
    NoSideWindows no_side_windows;
    std::unique_ptr<MainForm> form;
};

} // namespace quillom::test
