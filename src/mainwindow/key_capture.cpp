// Key capture: a key released in a key box binds its virtual-key code and shows its name. In
// the grid, Delete unbinds the pad button instead.
#include "keys/key_names.h"
#include "keys/virtual_keys.h"
#include "mainwindow/main_form.h"
#include "mainwindow/widgets.h"

namespace quillom {

void MainForm::KeyReleasedIn(KeyBox* box, int32_t vk) {
    for (int i = 0; i < kPadButtons; ++i) {
        if (box != TextK[i]) {
            continue;
        }
        if (vk == kNoVirtualKey) {
            // A key without a code (some media keys) would unbind the button as 0: keep the
            // binding, and its name over whatever the key typed.
            box->ShowKeyName(QString::fromStdString(KeyName(s_.ButtonKeys[i + 1])));
        } else if (vk == kVkDelete) {
            s_.ButtonKeys[i + 1] = kKeyDeleted;
            box->setText(QString());
            box->setToolTip(QString());
        } else {
            s_.ButtonKeys[i + 1] = vk;
            box->ShowKeyName(QString::fromStdString(KeyName(vk)));
            box->setToolTip(box->text());
        }
        return;
    }

    int32_t* field = nullptr;
    if (box == TextKup) {
        field = &s_.PovUpKey;
    } else if (box == TextKdown) {
        field = &s_.PovDownKey;
    } else if (box == TextkLeft) {
        field = &s_.PovLeftKey;
    } else if (box == TextkRight) {
        field = &s_.PovRightKey;
    } else if (box == TextKeyGS) {
        field = &s_.FollowKey;
    } else if (box == TextKeyCX) {
        field = &s_.SpareKey;
    } else if (box == TextK2) {
        field = &s_.TriggerKey1;
    } else if (box == TextK3) {
        field = &s_.TriggerKey2;
    }
    if (field == nullptr) {
        return;
    }
    if (vk == kNoVirtualKey) {
        box->ShowKeyName(QString::fromStdString(KeyName(*field)));
        return;
    }
    // Here Delete binds code 46 like any other key.
    *field = vk;
    box->ShowKeyName(QString::fromStdString(KeyName(vk)));
    box->setToolTip(box->text());
}

} // namespace quillom
