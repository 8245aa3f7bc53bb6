// SPDX-License-Identifier: GPL-3.0-or-later
// Key capture: a key released in a key box binds its virtual-key code and shows its name. In
// the grid, Delete unbinds the pad button instead. The boxes and their fields are the binding
// table's (bindings.cpp).
#include "keys/virtual_keys.h"
#include "mainwindow/bindings.h"
#include "mainwindow/main_form.h"
#include "mainwindow/texts.h"
#include "mainwindow/widgets.h"

namespace quillom {

void MainForm::KeyReleasedIn(KeyBox* box, int32_t vk) {
    for (const Binding& row : Bindings()) {
        if (row.kind != ControlKind::kKeyBox) {
            continue;
        }
        for (int i = 0; i < row.Count(); ++i) {
            if (BoundControl(row, i) == box) {
                KeyReleased(row, i, vk);
                return;
            }
        }
    }
}

void MainForm::KeyReleased(const Binding& row, int element, int32_t vk) {
    auto* box = qobject_cast<KeyBox*>(BoundControl(row, element));
    int32_t& field = Number(row, element);
    if (vk == kNoVirtualKey) {
        // A key without a code (some media keys) would unbind the button as 0: keep the
        // binding, and its name over whatever the key typed.
        box->ShowKeyName(WindowKeyName(field));
        return;
    }
    if (vk == kVkDelete && row.extra.delete_unbinds) {
        field = kKeyDeleted;
        box->setText(QString());
        box->setToolTip(QString());
        return;
    }
    // Outside the grid, Delete binds code 46 like any other key.
    field = vk;
    box->ShowKeyName(WindowKeyName(vk));
    box->setToolTip(box->text());
}

} // namespace quillom
