// SPDX-License-Identifier: GPL-3.0-or-later
// Pads for the Linux host's tests: SDL's virtual joysticks, the device nodes the tests give them,
// and a fixture with a host that has ids 0..3 to the test's own pads.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "host/host.h"
#include "linux_host_fixture.h"

namespace quillom::test {

// The device nodes the tests give their virtual pads, which have none: SDL_JoystickPath answers
// with them, as SDL answers with a real pad's evdev or hidraw node.
std::map<SDL_Joystick*, std::string>& FakeNodes();

// A pad made by SDL's virtual joystick driver, held open by the test to set its controls.
class VirtualPad {
public:
    // A pad SDL does not know, with its controls in the driver's order. (A virtual pad of the
    // game-controller type is mapped by SDL from its own description, and would be read in the
    // standard layout.)
    VirtualPad(int axes, int buttons, int hats) {
        Open(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats));
    }
    explicit VirtualPad(const SDL_VirtualJoystickDesc& desc) {
        Open(SDL_JoystickAttachVirtualEx(&desc));
    }
    ~VirtualPad() { Detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Detach() {
        if (joystick_ == nullptr) {
            return;
        }
        FakeNodes().erase(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        if (const int index = Index(); index >= 0) {
            SDL_JoystickDetachVirtual(index);
        }
    }

    // The device index SDL lists the pad at now.
    int Index() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
                return i;
            }
        }
        return -1;
    }

    SDL_Joystick* Joystick() const { return joystick_; }
    void Axis(int k, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, k, v); }
    void Button(int k, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, k, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Hat(Uint8 v) { SDL_JoystickSetVirtualHat(joystick_, 0, v); }

private:
    void Open(int index) {
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index >= 0) {
            joystick_ = SDL_JoystickOpen(index);
            instance_ = SDL_JoystickInstanceID(joystick_);
        }
    }

    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
};

// A host on the private server whose pad ids 0..3 are the test's virtual pads alone.
class LinuxHostPads : public ::testing::Test {
protected:
    void SetUp() override {
        // Only virtual pads: no scanning of HID devices.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        sdl_ = true;
        if (SDL_NumJoysticks() > 0) {
            GTEST_SKIP() << "a real pad is attached; these tests need ids 0..3 to themselves";
        }
        host_ = OpenHost();
    }
    void TearDown() override {
        host_.reset();
        pads_.clear();
        if (sdl_) {
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
    }

    VirtualPad& Attach(int axes = 6, int buttons = 32, int hats = 1) {
        pads_.push_back(std::make_unique<VirtualPad>(axes, buttons, hats));
        return *pads_.back();
    }

    static JoyInfoEx FreshSample() {
        JoyInfoEx info;
        std::memset(static_cast<void*>(&info), 0xA5, sizeof info);
        info.dwSize = kSampleSize;
        info.dwFlags = kJoyReturnAll;
        return info;
    }

    bool sdl_ = false;
    std::unique_ptr<Host> host_;
    std::vector<std::unique_ptr<VirtualPad>> pads_;
};

} // namespace quillom::test
