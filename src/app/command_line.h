// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: what it asks for, and the answers given without a window (help,
// version, the pad list, a wrong option). Qt-free.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "host/pad_listing.h"

namespace quillom {

struct CommandLine {
    enum class Action {
        Run,      // open the window
        Help,     // print the usage, exit 0
        Version,  // print the version, exit 0
        ListPads, // print the pads at ids 0..3, exit 0
        Diagnose, // print what the program finds on this machine, exit 0
        Fail,     // print `error` and the usage, exit 2
    };
    Action action = Action::Run;
    bool raw_pad_layout = false;
    // --lang: "zh" or "en"; empty: the desktop's UI languages choose.
    std::string language;
    // --profile FILE: the profile file to read and save, as given; empty: the default place.
    std::string profile;
    // --record FILE: the session is written to FILE as a trace; empty: nothing is recorded.
    std::string record;
    // For Fail: one line naming the option.
    std::string error;
};

// Reads argv[1..argc-1]. Qt's own options (-platform NAME, -style NAME, ...) are let through
// for the QApplication. --help wins over everything else; a wrong option wins over the rest.
CommandLine ParseCommandLine(int argc, const char* const* argv);

std::string UsageText();
std::string VersionText();

// "ID: NAME (LAYOUT layout, N axes, N buttons, N hats)" (a count of one in the singular), or
// "ID: no pad".
std::string PadLine(uint32_t id, const PadListing& pad);

// `text` as it may be written to a terminal: a control character (C0, DEL, C1) or a byte that is
// not UTF-8, which a file name or a pad's name can hold, is written as an escape (\x1b,
// \u009b) instead of acting on the terminal or breaking the line. The rest, every script
// included, is kept.
std::string Printable(std::string_view text);

// Carries out every action but Run: prints to `out` (help, version, pads) or `err` (a wrong
// option, then the usage) and returns the program's exit status. `list_pads`, called only for
// ListPads, lists the pads in the layout the command line asked for.
int FinishWithoutWindow(const CommandLine& command, std::ostream& out, std::ostream& err,
                        const std::function<PadList()>& list_pads);

} // namespace quillom
