// SPDX-License-Identifier: GPL-3.0-or-later
// Key capture and sending on a real X server with other keyboard layouts: the main window on
// Qt's X11 platform in a private Xvfb, a key typed into a key box as the server sees it, then
// the captured code sent through the Linux host. The key that goes down must be the key that
// was typed, whatever the layout prints on it.
#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/mapper_state.h"
#include "event_waits.h"
#include "host/linux/linux_host.h"
#include "host/recorded_host.h"
#include "host/sim/sim_host.h"
#include "keys/key_names.h"
#include "mainwindow/main_form.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/widgets.h"
#include "xkb_layout.h"

// Last: Xlib's macros (None, Bool, ...) would break Qt's headers.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quillom {
namespace {

class X11KeyCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(witness_, nullptr);
        std::string error;
        host_ = OpenLinuxHost(error);
        ASSERT_NE(host_, nullptr) << error;
        ASSERT_TRUE(dir_.isValid());
        MainForm::Setup setup{state_, output_,
                              std::filesystem::path(dir_.path().toStdString()) / "TheSets.txt"};
        setup.message_boxes = &boxes_;
        setup.timers_run = false;
        form_ = std::make_unique<MainForm>(setup);
        form_->show();
        ASSERT_TRUE(test::WaitUntil([this] { return form_->windowHandle()->isExposed(); },
                                    test::kWindowWaitMs));
        // No window manager here: the test hands the window the keyboard focus itself.
        XSetInputFocus(witness_, Window(form_->winId()), RevertToParent, CurrentTime);
        XSync(witness_, False);
        ASSERT_TRUE(
            test::WaitUntil([this] { return form_->isActiveWindow(); }, test::kWindowWaitMs));
        for (const char* name : {"TextK(0)", "TextKeyGS"}) {
            KeyBox* box = form_->Control<KeyBox>(name);
            ASSERT_NE(box, nullptr) << name;
            QObject::connect(box, &KeyBox::KeyReleased, [this] { ++releases_; });
        }
    }
    void TearDown() override {
        form_.reset();
        host_.reset();
        if (witness_ != nullptr) {
            std::string error;
            EXPECT_TRUE(test::LoadXkbLayout(witness_, "us", error)) << error;
            XCloseDisplay(witness_);
        }
    }

    void Load(const std::string& layout) {
        std::string error;
        ASSERT_TRUE(test::LoadXkbLayout(witness_, layout, error)) << error;
    }
    KeySym Printed(KeyCode keycode) const { return XkbKeycodeToKeysym(witness_, keycode, 0, 0); }

    // The user presses and releases the key at `keycode` while `box` has the focus.
    void Type(const char* box, KeyCode keycode) {
        form_->Control<KeyBox>(box)->setFocus();
        const int before = releases_;
        XTestFakeKeyEvent(witness_, keycode, True, CurrentTime);
        XTestFakeKeyEvent(witness_, keycode, False, CurrentTime);
        XSync(witness_, False);
        ASSERT_TRUE(test::WaitUntil([&] { return releases_ > before; }, test::kWindowWaitMs))
            << "no release in " << box;
    }

    // The server's keys, once it has handled all the host sent (a round trip on the host's
    // connection comes first).
    std::string Keymap() {
        Point p;
        host_->GetCursorPos(p);
        char keys[32];
        XQueryKeymap(witness_, keys);
        return std::string(keys, sizeof keys);
    }
    bool KeyDown(KeyCode keycode) { return (Keymap()[keycode / 8] & (1 << (keycode % 8))) != 0; }
    bool AnyKeyDown() { return Keymap() != std::string(32, '\0'); }

    // Types the key at `keycode` into the grid box of button 1, expects it bound as `vk`, then
    // has the host send the bound code and expects that very key to go down and up.
    void CaptureAndSend(KeyCode keycode, int32_t vk) {
        SCOPED_TRACE("keycode " + std::to_string(keycode));
        Type("TextK(0)", keycode);
        EXPECT_EQ(state_.ButtonKeys[1], vk);
        EXPECT_EQ(form_->Control<KeyBox>("TextK(0)")->text().toStdString(), KeyName(vk));
        const int32_t bound = state_.ButtonKeys[1];
        host_->keybd_event(uint8_t(bound), 0, 0, 0);
        EXPECT_TRUE(KeyDown(keycode)) << "code " << bound << " was not sent on the typed key";
        host_->keybd_event(uint8_t(bound), 0, kKeyEventKeyUp, 0);
        EXPECT_FALSE(KeyDown(keycode));
    }

    Display* witness_ = XOpenDisplay(nullptr);
    QTemporaryDir dir_;
    MapperState state_;
    SimHost sim_;
    RecordedHost output_{sim_};
    AnsweredMessageBoxes boxes_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<MainForm> form_;
    int releases_ = 0;
};

struct Typed {
    KeyCode keycode;
    KeySym printed; // what the layout prints there: proof that the layout is in place
    int32_t vk;
};

TEST_F(X11KeyCapture, GermanKeysAreSentAsTheKeysTyped) {
    Load("de");
    const Typed cases[] = {
        {61, XK_minus, 191},  // "-", where US has "/" (the keysym slash is Shift+7 here)
        {20, XK_ssharp, 189}, // where US has "-"
        {47, XK_odiaeresis, 186}, {21, XK_dead_acute, 187},
        {16, XK_7, 55},           {52, XK_y, 89}, // Y and Z trade places, and go by their letters
        {29, XK_z, 90},           {71, XK_F5, 116},
    };
    for (const Typed& t : cases) {
        EXPECT_EQ(Printed(t.keycode), t.printed) << int(t.keycode);
        CaptureAndSend(t.keycode, t.vk);
    }
    EXPECT_FALSE(AnyKeyDown());
}

TEST_F(X11KeyCapture, RussianLettersAreSentAtTheirPlace) {
    Load("ru");
    const Typed cases[] = {
        {38, XK_Cyrillic_ef, 65},  {24, XK_Cyrillic_shorti, 81}, {58, XK_Cyrillic_softsign, 77},
        {59, XK_Cyrillic_be, 188}, {61, XK_period, 191},         {10, XK_1, 49},
        {20, XK_minus, 189},       {50, XK_Shift_L, 16},
    };
    for (const Typed& t : cases) {
        EXPECT_EQ(Printed(t.keycode), t.printed) << int(t.keycode);
        CaptureAndSend(t.keycode, t.vk);
    }
    EXPECT_FALSE(AnyKeyDown());
}

// A key with no code (here the Battery key of the evdev map) leaves every binding as it was.
TEST_F(X11KeyCapture, AKeyWithoutACodeBindsNothing) {
    const KeyCode battery = XKeysymToKeycode(witness_, XF86XK_Battery);
    ASSERT_NE(battery, 0);
    form_->Control<KeyBox>("TextK(0)")->ReleaseVirtualKey(65);
    const std::string tooltip = form_->Control<KeyBox>("TextK(0)")->toolTip().toStdString();
    for (const char* box : {"TextK(0)", "TextKeyGS"}) {
        SCOPED_TRACE(box);
        Type(box, battery);
    }
    EXPECT_EQ(state_.ButtonKeys[1], 65);
    EXPECT_EQ(form_->Control<KeyBox>("TextK(0)")->text().toStdString(), "A键");
    EXPECT_EQ(form_->Control<KeyBox>("TextK(0)")->toolTip().toStdString(), tooltip);
    EXPECT_EQ(state_.FollowKey, 87);
    EXPECT_EQ(form_->Control<KeyBox>("TextKeyGS")->text().toStdString(), "W键");
}

} // namespace
} // namespace quillom
