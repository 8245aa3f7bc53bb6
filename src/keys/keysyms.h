// SPDX-License-Identifier: GPL-3.0-or-later
// The X keysyms the key tables use, as the plain numbers the X protocol fixes, so that the tables
// build without X11's headers (on Windows, say). A test checks them against those headers.
#pragma once

#include <cstdint>

// X(name, value) for each keysym XK_name of <X11/keysym.h> ...
#define QUILLOM_KEYSYMS(X)                                                                         \
    X(BackSpace, 0xFF08)                                                                           \
    X(Tab, 0xFF09)                                                                                 \
    X(Clear, 0xFF0B)                                                                               \
    X(Return, 0xFF0D)                                                                              \
    X(Pause, 0xFF13)                                                                               \
    X(Scroll_Lock, 0xFF14)                                                                         \
    X(Sys_Req, 0xFF15)                                                                             \
    X(Escape, 0xFF1B)                                                                              \
    X(Delete, 0xFFFF)                                                                              \
    X(Home, 0xFF50)                                                                                \
    X(Left, 0xFF51)                                                                                \
    X(Up, 0xFF52)                                                                                  \
    X(Right, 0xFF53)                                                                               \
    X(Down, 0xFF54)                                                                                \
    X(Prior, 0xFF55)                                                                               \
    X(Next, 0xFF56)                                                                                \
    X(End, 0xFF57)                                                                                 \
    X(Select, 0xFF60)                                                                              \
    X(Print, 0xFF61)                                                                               \
    X(Execute, 0xFF62)                                                                             \
    X(Insert, 0xFF63)                                                                              \
    X(Cancel, 0xFF69)                                                                              \
    X(Help, 0xFF6A)                                                                                \
    X(Break, 0xFF6B)                                                                               \
    X(Menu, 0xFF67)                                                                                \
    X(Num_Lock, 0xFF7F)                                                                            \
    X(KP_Enter, 0xFF8D)                                                                            \
    X(KP_Home, 0xFF95)                                                                             \
    X(KP_Left, 0xFF96)                                                                             \
    X(KP_Up, 0xFF97)                                                                               \
    X(KP_Right, 0xFF98)                                                                            \
    X(KP_Down, 0xFF99)                                                                             \
    X(KP_Prior, 0xFF9A)                                                                            \
    X(KP_Next, 0xFF9B)                                                                             \
    X(KP_End, 0xFF9C)                                                                              \
    X(KP_Begin, 0xFF9D)                                                                            \
    X(KP_Insert, 0xFF9E)                                                                           \
    X(KP_Delete, 0xFF9F)                                                                           \
    X(KP_Multiply, 0xFFAA)                                                                         \
    X(KP_Add, 0xFFAB)                                                                              \
    X(KP_Separator, 0xFFAC)                                                                        \
    X(KP_Subtract, 0xFFAD)                                                                         \
    X(KP_Decimal, 0xFFAE)                                                                          \
    X(KP_Divide, 0xFFAF)                                                                           \
    X(KP_0, 0xFFB0)                                                                                \
    X(F1, 0xFFBE)                                                                                  \
    X(Shift_L, 0xFFE1)                                                                             \
    X(Shift_R, 0xFFE2)                                                                             \
    X(Control_L, 0xFFE3)                                                                           \
    X(Control_R, 0xFFE4)                                                                           \
    X(Caps_Lock, 0xFFE5)                                                                           \
    X(Meta_L, 0xFFE7)                                                                              \
    X(Meta_R, 0xFFE8)                                                                              \
    X(Alt_L, 0xFFE9)                                                                               \
    X(Alt_R, 0xFFEA)                                                                               \
    X(Super_L, 0xFFEB)                                                                             \
    X(Super_R, 0xFFEC)                                                                             \
    X(ISO_Level3_Shift, 0xFE03)                                                                    \
    X(ISO_Left_Tab, 0xFE20)                                                                        \
    X(ISO_Enter, 0xFE34)                                                                           \
    X(Pointer_Button1, 0xFEE9)                                                                     \
    X(Pointer_Button2, 0xFEEA)                                                                     \
    X(Pointer_Button3, 0xFEEB)                                                                     \
    X(3270_PrintScreen, 0xFD1D)                                                                    \
    X(space, 0x0020)                                                                               \
    X(exclam, 0x0021)                                                                              \
    X(quotedbl, 0x0022)                                                                            \
    X(numbersign, 0x0023)                                                                          \
    X(dollar, 0x0024)                                                                              \
    X(percent, 0x0025)                                                                             \
    X(ampersand, 0x0026)                                                                           \
    X(apostrophe, 0x0027)                                                                          \
    X(parenleft, 0x0028)                                                                           \
    X(parenright, 0x0029)                                                                          \
    X(asterisk, 0x002A)                                                                            \
    X(plus, 0x002B)                                                                                \
    X(comma, 0x002C)                                                                               \
    X(minus, 0x002D)                                                                               \
    X(period, 0x002E)                                                                              \
    X(slash, 0x002F)                                                                               \
    X(0, 0x0030)                                                                                   \
    X(colon, 0x003A)                                                                               \
    X(semicolon, 0x003B)                                                                           \
    X(less, 0x003C)                                                                                \
    X(equal, 0x003D)                                                                               \
    X(greater, 0x003E)                                                                             \
    X(question, 0x003F)                                                                            \
    X(at, 0x0040)                                                                                  \
    X(A, 0x0041)                                                                                   \
    X(Z, 0x005A)                                                                                   \
    X(bracketleft, 0x005B)                                                                         \
    X(backslash, 0x005C)                                                                           \
    X(bracketright, 0x005D)                                                                        \
    X(asciicircum, 0x005E)                                                                         \
    X(underscore, 0x005F)                                                                          \
    X(grave, 0x0060)                                                                               \
    X(a, 0x0061)                                                                                   \
    X(z, 0x007A)                                                                                   \
    X(braceleft, 0x007B)                                                                           \
    X(bar, 0x007C)                                                                                 \
    X(braceright, 0x007D)                                                                          \
    X(asciitilde, 0x007E)

// ... and for each XF86XK_name of <X11/XF86keysym.h>, the vendor keys.
#define QUILLOM_XF86_KEYSYMS(X)                                                                    \
    X(Sleep, 0x1008FF2F)                                                                           \
    X(Back, 0x1008FF26)                                                                            \
    X(Forward, 0x1008FF27)                                                                         \
    X(Refresh, 0x1008FF29)                                                                         \
    X(Reload, 0x1008FF73)                                                                          \
    X(Stop, 0x1008FF28)                                                                            \
    X(Search, 0x1008FF1B)                                                                          \
    X(Favorites, 0x1008FF30)                                                                       \
    X(HomePage, 0x1008FF18)                                                                        \
    X(AudioMute, 0x1008FF12)                                                                       \
    X(AudioLowerVolume, 0x1008FF11)                                                                \
    X(AudioRaiseVolume, 0x1008FF13)                                                                \
    X(AudioNext, 0x1008FF17)                                                                       \
    X(AudioPrev, 0x1008FF16)                                                                       \
    X(AudioStop, 0x1008FF15)                                                                       \
    X(AudioPlay, 0x1008FF14)                                                                       \
    X(Mail, 0x1008FF19)                                                                            \
    X(AudioMedia, 0x1008FF32)                                                                      \
    X(MyComputer, 0x1008FF33)                                                                      \
    X(Calculator, 0x1008FF1D)                                                                      \
    X(Tools, 0x1008FF81)                                                                           \
    X(Launch5, 0x1008FF45)                                                                         \
    X(Launch6, 0x1008FF46)                                                                         \
    X(Launch7, 0x1008FF47)                                                                         \
    X(Launch8, 0x1008FF48)                                                                         \
    X(Launch9, 0x1008FF49)

namespace quillom::keysym {

// keysym::kBackSpace is XK_BackSpace, keysym::ka is XK_a, keysym::kXF86AudioMute is
// XF86XK_AudioMute.
#define QUILLOM_DEFINE_KEYSYM(name, value) inline constexpr uint32_t k##name = value;
// The longer prefix keeps the vendor names apart from the core ones, so a name could appear in
// both lists without a clash; Back becomes kXF86Back with the value 0x1008FF26. These values need
// more than 16 bits, hence uint32_t. The semicolon belongs to the macro because the list entries
// have no separators between them. In both macros the leading k also turns entries that begin with
// a digit into valid identifiers: 0 becomes k0, and 3270_PrintScreen becomes k3270_PrintScreen.
#define QUILLOM_DEFINE_XF86_KEYSYM(name, value) inline constexpr uint32_t kXF86##name = value;
// Passing a macro's name makes the list apply it to every entry, so each entry becomes one
// constant. This must stay before the #undef lines, which remove the helpers but leave the lists
// available for another expansion. A repeated name in one list fails to compile as a redefinition,
// while two names sharing a value would compile unnoticed. Some runs are listed just by their ends
// or their start, because a user can add an offset: ka + 25 is 0x7A, which is kz, and kF1 + 23 is
// 0xFFD5, the keysym of F24.
QUILLOM_KEYSYMS(QUILLOM_DEFINE_KEYSYM)
QUILLOM_XF86_KEYSYMS(QUILLOM_DEFINE_XF86_KEYSYM)
#undef QUILLOM_DEFINE_KEYSYM
#undef QUILLOM_DEFINE_XF86_KEYSYM

} // namespace quillom::keysym
