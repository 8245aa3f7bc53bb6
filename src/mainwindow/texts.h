// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's texts that change while it runs, in the language of the installed
// translation (the Chinese source texts when none is installed), and the key names that go
// with that language. Fitting a control's font needs every text it can show, so they are here
// rather than in the handlers that show them.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace quillom {

// The main window's texts are all translated in one context, spelled out at each text
// (QCoreApplication::translate("quillom::MainForm", "...")) so that lupdate finds them.

// The caption of a button or a grid label for pad button `n`: "按键" and the number.
QString PadButtonText(int64_t n);
// The stick roles label (Label4): which stick moves and which aims.
QString StickRolesText(bool right_stick_moves);
// The lock label (LabelMsST): its caption at start, then the lock state.
QString LockCaptionText();
QString LockStateText(bool locked);
// The status line (LabelInf), with the warning put in front while the sticks are not live.
QString WaitingText();
QString ForcedOnText();
QString SimulationOnText();
QString SticksNotLiveText();
// The binding prompt's text (LabelTs) for the left (1) or right (2) mouse button.
QString PromptText(int32_t which);

// The name a key box shows for `code`: the key-name table's, or its English one while the
// English translation is installed.
QString WindowKeyName(int64_t code);
// Every name a key box can show, in the language in use.
QStringList AllWindowKeyNames();

} // namespace quillom
