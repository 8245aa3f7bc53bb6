// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: parsing, the usage and version texts, the pad list, and the exit statuses of
// the answers that need no window.
#include "app/command_line.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>
#include <string_view>

#ifndef QUILLOM_VERSION
#error "QUILLOM_VERSION must be defined by the build"
#endif

namespace quillom {

namespace {

// These names carry their dashes but no '=', because IsOption matches them as prefixes and
// OptionValue uses their length to find where the value starts.
constexpr std::string_view kPadLayoutOption = "--pad-layout";
constexpr std::string_view kLangOption = "--lang";
constexpr std::string_view kProfileOption = "--profile";
constexpr std::string_view kRecordOption = "--record";

// Options QApplication reads itself. Qt takes them with one dash or two.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "title",         "icon",
    "style",           "stylesheet",
};
// These take no value, and the parser accepts them only without one: "--sync=1" matches neither Qt
// table and ends as an unknown option.
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The option's name without its leading dashes and any "=value", when it has one or two
// dashes; empty otherwise.
std::string_view QtName(std::string_view arg) {
    // A lone "-" is too short to hold a name. The empty result is in neither Qt table, so such an
    // argument falls through to the parser's last branches.
    if (arg.size() < 2 || arg[0] != '-') {
        return {};
    }
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    // Without an '=' find gives npos, and substr then keeps the whole rest: "-style=x" and
    // "--style" both give "style".
    return arg.substr(0, arg.find('='));
}

// N is deduced from the array, so one function serves both tables although their lengths differ.
template <size_t N> bool Contains(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Whether `arg` is `option` alone or `option=...`.
bool IsOption(std::string_view arg, std::string_view option) {
    // The second test keeps "--language" from passing as "--lang". The sizes are compared first,
    // so the index never runs past the end of `arg`.
    return arg.starts_with(option) && (arg.size() == option.size() || arg[option.size()] == '=');
}

// The value of an option that takes one: after its '=', else the next argument (consumed).
// nullopt when there is neither.
std::optional<std::string_view> OptionValue(std::string_view option, int argc,
                                            const char* const* argv, int& i) {
    const std::string_view arg = argv[i];
    // The caller has already matched IsOption, so a longer argument must have '=' right after the
    // name. For "--lang=zh" the name is 6 long and the value starts at 7. "--lang=" gives an empty
    // value, not nullopt, and leaves the next argument alone.
    if (arg.size() > option.size()) {
        return arg.substr(option.size() + 1);
    }
    if (i + 1 < argc && argv[i + 1] != nullptr) {
        // Advancing the caller's index keeps its loop from reading the value as an argument of its
        // own. The value may start with a dash: "--profile --help" names a file "--help".
        return std::string_view(argv[++i]);
    }
    return std::nullopt;
}

// Only exactly 1 takes the singular, so none reads "0 hats".
std::string Counted(int count, std::string_view one, std::string_view more) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

} // namespace

// Every argument is read before an action is chosen, so the options' order does not decide between
// actions. The loop only gathers flags, values and the first error.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    bool help = false;
    bool version = false;
    bool list_pads = false;
    bool diagnose = false;
    auto fail = [&result](std::string message) {
        // The first error is kept, and later ones are dropped.
        if (result.error.empty()) {
            result.error = "quillom: " + std::move(message);
        }
    };
    // An option that names a file, once.
    const auto take_file = [&](std::string_view option, int& i, std::string& file) {
        // The value is consumed before any check, so that a repeated option's file name is not
        // also reported as an unexpected argument. A non-empty `file` is what marks the option as
        // already given, which works because an empty name is refused.
        const std::optional<std::string_view> value = OptionValue(option, argc, argv, i);
        if (!value || value->empty()) {
            fail(std::string(option) + " needs a file name");
        } else if (!file.empty()) {
            fail(std::string(option) + " given more than once");
        } else {
            file = *value;
        }
    };
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument and ends in the last branch, as unexpected.
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        const std::string_view qt_name = QtName(arg);
        const bool has_value = arg.find('=') != std::string_view::npos;
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--list-pads") {
            list_pads = true;
        } else if (arg == "--diagnose") {
            diagnose = true;
        } else if (IsOption(arg, kPadLayoutOption)) {
            // A missing value becomes "", which fails the test below and is reported as ''.
            const std::string_view value =
                OptionValue(kPadLayoutOption, argc, argv, i).value_or("");
            if (value == "raw" || value == "standard") {
                // Both values assign the field, so when the option is repeated the last valid one
                // counts.
                result.raw_pad_layout = value == "raw";
            } else {
                fail("--pad-layout takes raw or standard, not " + Quoted(value));
            }
        } else if (IsOption(arg, kLangOption)) {
            // The windows' language; nothing else changes with it.
            const std::string_view value = OptionValue(kLangOption, argc, argv, i).value_or("");
            if (value == "zh" || value == "en") {
                result.language = std::string(value);
            } else {
                fail("--lang takes zh or en, not " + Quoted(value));
            }
        } else if (IsOption(arg, kProfileOption)) {
            take_file(kProfileOption, i, result.profile);
        } else if (IsOption(arg, kRecordOption)) {
            take_file(kRecordOption, i, result.record);
        } else if (Contains(kQtFlags, qt_name) && !has_value) {
            // Qt's flag: left in argv for the QApplication.
        } else if (Contains(kQtOptionsWithValue, qt_name)) {
            // Qt reads the value from the next argument.
            if (!has_value && ++i >= argc) {
                // The condition has already stepped over the value, so "-style fusion" is not
                // taken for a stray argument. `arg` still names the option, since it was read
                // before the step.
                fail("option " + Quoted(arg) + " needs a value");
            }
        } else if (arg.starts_with("-")) {
            fail("unknown option " + Quoted(arg));
        } else {
            fail("unexpected argument " + Quoted(arg));
        }
    }
    // Help wins over everything, even an error: "--help --bogus" shows the help. An error wins
    // over the other actions, so "--version --bogus" fails. With none of these the action keeps
    // its initial value.
    if (help) {
        result.action = CommandLine::Action::Help;
        result.error.clear();
    } else if (!result.error.empty()) {
        result.action = CommandLine::Action::Fail;
    } else if (version) {
        result.action = CommandLine::Action::Version;
    } else if (diagnose) {
        result.action = CommandLine::Action::Diagnose;
    } else if (list_pads) {
        result.action = CommandLine::Action::ListPads;
    }
    return result;
}

// The option names are written out here apart from the constants the parser uses, so a change to
// one needs the same change in the other.
std::string UsageText() {
    return "Usage: quillom [OPTION]...\n"
           "Plays a keyboard-and-mouse game with a gamepad.\n"
           "\n"
           "  --pad-layout=standard  pads that SDL knows report their buttons and axes in the\n"
           "                         layout of the help picture (the default; Linux)\n"
           "  --pad-layout=raw       every pad reports its controls in its driver's order\n"
           "  --lang=zh, --lang=en   the windows' language: Chinese or English (the default:\n"
           "                         English where the desktop's first language is English,\n"
           "                         else Chinese)\n"
           "  --profile=FILE         read and save the profile in FILE instead of the default\n"
           "                         place (FILE is made at the first save; its folder must\n"
           "                         exist)\n"
           "  --record=FILE          write the session to FILE as a trace that quillom-replay\n"
           "                         plays back: the pad, the window's timers, what is done\n"
           "                         in the window and what was sent. Keys typed outside\n"
           "                         Quillom's own window are never recorded\n"
           "  --list-pads            list the pads at ids 0 to 3 and exit\n"
           "  --diagnose             print the versions, the display, the pads, the profile and\n"
           "                         the running state this machine gives Quillom, and exit\n"
           "  -h, --help             show this help and exit\n"
           "      --version          show the version and exit\n"
           "\n"
           "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n";
}

std::string VersionText() {
    return std::string("quillom ") + QUILLOM_VERSION + "\n";
}

// A present pad reads like "0: NAME (raw layout, 6 axes, 1 button, 0 hats)". The name goes through
// Printable, so a control character in it cannot break the line.
std::string PadLine(uint32_t id, const PadListing& pad) {
    std::string line = std::to_string(id) + ": ";
    if (!pad.present) {
        return line + "no pad";
    }
    return line + Printable(pad.name) + " (" + (pad.standard_layout ? "standard" : "raw") +
           " layout, " + Counted(pad.axes, "axis", "axes") + ", " +
           Counted(pad.buttons, "button", "buttons") + ", " + Counted(pad.hats, "hat", "hats") +
           ")";
}

// Keeps valid UTF-8 text and turns control characters and broken bytes into visible escapes. A
// backslash in the input is copied unchanged, so the result is for reading and cannot be decoded
// back.
std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto escape_byte = [&out](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    };
    for (size_t i = 0; i < text.size();) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
        // and pass for ASCII.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) {
                escape_byte(c);
            } else {
                out += char(c);
            }
            ++i;
            continue;
        }
        // The length of the UTF-8 sequence this byte starts; 0: not a lead byte. A sequence
        // below the least code point of its length (an overlong form) is not UTF-8 either.
        const size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                              : (c & 0xF0) == 0xE0     ? 3
                              : c >= 0xF0 && c <= 0xF4 ? 4
                                                       : 0;
        // Keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. Length 0 also
        // takes the last mask, but `valid` is then false and the code goes unused.
        char32_t code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        // Checking the whole length first keeps the loop below from reading past the end when the
        // text stops inside a sequence.
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds 6 bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = code << 6 | (next & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below the 0x800 that three bytes require, and is refused. So are
        // surrogates and codes above 0x10FFFF.
        valid = valid && code >= kLeast[length] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            // Only this byte is escaped and skipped; the next is examined afresh, so E2 followed
            // by "A" gives "\xe2A" and the letter survives.
            escape_byte(c);
            ++i;
        } else if (code <= 0x9F) {
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 0xF];
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// `list_pads` is called only for the pad list, so the other answers do not depend on it.
int FinishWithoutWindow(const CommandLine& command, std::ostream& out, std::ostream& err,
                        const std::function<PadList()>& list_pads) {
    switch (command.action) {
    case CommandLine::Action::Help:
        out << UsageText();
        return 0;
    case CommandLine::Action::Version:
        out << VersionText();
        return 0;
    case CommandLine::Action::ListPads: {
        const PadList pads = list_pads();
        for (uint32_t id = 0; id < pads.size(); ++id) {
            out << PadLine(id, pads[id]) << '\n';
        }
        return 0;
    }
    case CommandLine::Action::Fail:
        // The message may quote an argument byte for byte, so it is escaped here, on its way out.
        err << Printable(command.error) << "\n" << UsageText();
        return 2;
    case CommandLine::Action::Run:
    case CommandLine::Action::Diagnose:
        // Nothing is printed for these two; the 0 returned below does not tell them from an
        // answered command, so the action itself has to be looked at.
        break;
    }
    return 0;
}

} // namespace quillom
