// SPDX-License-Identifier: GPL-3.0-or-later
// The window's changing texts, translated in the context of MainForm.
#include "mainwindow/texts.h"

#include <QCoreApplication>

#include "keys/key_names.h"
#include "mainwindow/language.h"

namespace quillom {

// The number goes in after the lookup, so a translation has to keep the %1 marker: n = 3 gives
// "按键3" when no translation is loaded.
QString PadButtonText(int64_t n) {
    return QCoreApplication::translate("quillom::MainForm", "按键%1").arg(n);
}

QString StickRolesText(bool right_stick_moves) {
    return right_stick_moves ? QCoreApplication::translate("quillom::MainForm",
                                                           "状态：右轴控制移动，左轴控制攻击方向")
                             : QCoreApplication::translate("quillom::MainForm",
                                                           "状态：左轴控制移动，右轴控制攻击方向");
}

QString LockCaptionText() {
    return QCoreApplication::translate("quillom::MainForm", "切换锁定鼠标");
}

QString LockStateText(bool locked) {
    return locked ? QCoreApplication::translate("quillom::MainForm", "已经锁定鼠标")
                  : QCoreApplication::translate("quillom::MainForm", "鼠标已解锁");
}

QString WaitingText() {
    return QCoreApplication::translate("quillom::MainForm", "模拟状态:等待中...");
}

// Differs from SimulationOnText only by the closing "。", which makes it a separate source text
// with its own translation entry.
QString ForcedOnText() {
    return QCoreApplication::translate("quillom::MainForm", "模拟状态:开启。");
}

QString SimulationOnText() {
    return QCoreApplication::translate("quillom::MainForm", "模拟状态:开启");
}

QString SticksNotLiveText() {
    return QCoreApplication::translate(
        "quillom::MainForm",
        "请选择手柄扩展模式！按手柄上的“MODE”键或“ANALOG”键以打开手柄的摇杆。");
}

// Only 1 selects the left button's prompt; every other value, 0 included, gives the right
// button's.
QString PromptText(int32_t which) {
    return which == 1
               ? QCoreApplication::translate("quillom::MainForm", "请按手柄键绑定模拟鼠标左键")
               : QCoreApplication::translate("quillom::MainForm", "请按手柄键绑定模拟鼠标右键");
}

// Names come from the key tables, not from translate(), and the language is asked on each call, so
// a name fetched earlier does not follow a later change.
QString WindowKeyName(int64_t code) {
    const std::string& name =
        WindowLanguage() == Language::kEnglish ? EnglishKeyName(code) : KeyName(code);
    return QString::fromStdString(name);
}

// Lists names in ascending code order, in the language WindowLanguage() reports during the call.
QStringList AllWindowKeyNames() {
    QStringList names;
    for (int64_t code = 0; code < kKeyNameCodes; ++code) {
        const QString name = WindowKeyName(code);
        // Codes without a name are skipped, and a name shared by several codes is kept once, at
        // its lowest code.
        if (!name.isEmpty() && !names.contains(name)) {
            names << name;
        }
    }
    return names;
}

} // namespace quillom
