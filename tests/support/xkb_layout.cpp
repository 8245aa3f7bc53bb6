// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a keyboard layout through XKB's GetKbdByName request: the server compiles the named
// components itself, so no command-line tool is involved and the map is in place on return.
#include "xkb_layout.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XKBstr.h>

namespace quillom::test {

bool LoadXkbLayout(Display* display, const std::string& layout, std::string& error) {
    // What the evdev rules make of "-model pc105 -layout <layout>".
    std::string keycodes = layout == "de"   ? "evdev+aliases(qwertz)"
                           : layout == "fr" ? "evdev+aliases(azerty)"
                                            : "evdev+aliases(qwerty)";
    std::string types = "complete";
    std::string compat = "complete";
    std::string symbols = "pc+" + layout + "+inet(evdev)";
    std::string geometry = "pc(pc105)";
    XkbComponentNamesRec names{};
    names.keycodes = keycodes.data();
    names.types = types.data();
    names.compat = compat.data();
    names.symbols = symbols.data();
    names.geometry = geometry.data();
    XkbDescPtr loaded =
        XkbGetKeyboardByName(display, XkbUseCoreKbd, &names, XkbGBN_AllComponentsMask,
                             XkbGBN_AllComponentsMask & ~XkbGBN_GeometryMask, True);
    if (loaded == nullptr) {
        error = "the X server could not load the keyboard layout \"" + layout + "\"";
        return false;
    }
    XkbFreeKeyboard(loaded, XkbAllComponentsMask, True);
    XSync(display, False);
    return true;
}

} // namespace quillom::test
