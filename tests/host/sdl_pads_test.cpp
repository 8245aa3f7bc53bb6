// SPDX-License-Identifier: GPL-3.0-or-later
// The pads the Linux host reads through SDL's joystick API, made by SDL's virtual joystick
// driver: the record of each id, the ids pads get and keep, and the standard layout of the
// pads SDL's database knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/engine.h"
#include "engine/mapper_state.h"
#include "engine/sample.h"
#include "host/linux/linux_host.h"
#include "virtual_pad.h"
#include "x_witness.h"

namespace quillom {
namespace {

using test::LinuxHostPads;
using test::OpenHost;
using test::VirtualPad;

TEST_F(LinuxHostPads, RecordFollowsAxesButtonsAndHat) {
    VirtualPad& pad = Attach();
    struct Case {
        std::array<Sint16, 6> axes;
        std::vector<int> buttons; // 1..32
        Uint8 hat;
        std::array<uint32_t, 6> want_axes;
        uint32_t want_buttons;
        uint32_t want_count;
        uint32_t want_pov;
    };
    const std::array<Sint16, 6> rest = {0, 0, 0, 0, 0, 0};
    const std::array<uint32_t, 6> rest_rec = {32768, 32768, 32768, 32768, 32768, 32768};
    const Case cases[] = {
        {rest, {}, SDL_HAT_CENTERED, rest_rec, 0, 0, 65535},
        {{-32768, 32767, -1, 1, 12345, -20000},
         {},
         SDL_HAT_CENTERED,
         {0, 65535, 32767, 32769, 45113, 12768},
         0,
         0,
         65535},
        {rest, {1}, SDL_HAT_CENTERED, rest_rec, 0x1, 1, 65535},
        {rest, {32}, SDL_HAT_CENTERED, rest_rec, 0x80000000u, 1, 65535},
        {rest, {1, 3, 9, 32}, SDL_HAT_CENTERED, rest_rec, 0x80000105u, 4, 65535},
        {rest, {}, SDL_HAT_UP, rest_rec, 0, 0, 0},
        {rest, {}, SDL_HAT_RIGHTUP, rest_rec, 0, 0, 4500},
        {rest, {}, SDL_HAT_RIGHT, rest_rec, 0, 0, 9000},
        {rest, {}, SDL_HAT_RIGHTDOWN, rest_rec, 0, 0, 13500},
        {rest, {}, SDL_HAT_DOWN, rest_rec, 0, 0, 18000},
        {rest, {}, SDL_HAT_LEFTDOWN, rest_rec, 0, 0, 22500},
        {rest, {}, SDL_HAT_LEFT, rest_rec, 0, 0, 27000},
        {rest, {}, SDL_HAT_LEFTUP, rest_rec, 0, 0, 31500},
        {rest, {}, SDL_HAT_UP | SDL_HAT_DOWN, rest_rec, 0, 0, 65535},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (int k = 0; k < 6; ++k) {
            pad.Axis(k, c.axes[k]);
        }
        for (int b = 1; b <= 32; ++b) {
            pad.Button(b - 1, std::find(c.buttons.begin(), c.buttons.end(), b) != c.buttons.end());
        }
        pad.Hat(c.hat);
        JoyInfoEx info = FreshSample();
        ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError) << "case " << n;
        const uint32_t got[] = {info.dwXpos, info.dwYpos, info.dwZpos,
                                info.dwRpos, info.dwUpos, info.dwVpos};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(got[k], c.want_axes[k]) << "case " << n << " axis " << k;
        }
        EXPECT_EQ(info.dwButtons, c.want_buttons) << "case " << n;
        EXPECT_EQ(info.dwButtonNumber, c.want_count) << "case " << n;
        EXPECT_EQ(info.dwPOV, c.want_pov) << "case " << n;
        // The caller's announcement and the room after the record are the caller's.
        EXPECT_EQ(info.dwSize, kSampleSize);
        EXPECT_EQ(info.dwFlags, kJoyReturnAll);
        EXPECT_EQ(info.room[0], 0xA5A5A5A5u);
        ++n;
    }
    // Every button at once.
    for (int b = 0; b < 32; ++b) {
        pad.Button(b, true);
    }
    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    EXPECT_EQ(info.dwButtons, 0xFFFFFFFFu);
    EXPECT_EQ(info.dwButtonNumber, 32u);
}

TEST_F(LinuxHostPads, SmallAndLargePads) {
    // Two axes, four buttons, no hat: the missing axes rest at 32767, the POV is centred.
    VirtualPad& small = Attach(2, 4, 0);
    // Forty buttons: the ones past 32 are not in the record.
    VirtualPad& large = Attach(6, 40, 1);
    small.Axis(0, 100);
    small.Axis(1, -100);
    small.Button(3, true);
    large.Button(31, true);
    large.Button(32, true);
    large.Button(39, true);

    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    EXPECT_EQ(info.dwXpos, 32868u);
    EXPECT_EQ(info.dwYpos, 32668u);
    for (uint32_t v : {info.dwZpos, info.dwRpos, info.dwUpos, info.dwVpos}) {
        EXPECT_EQ(v, 32767u);
    }
    EXPECT_EQ(info.dwButtons, 0x8u);
    EXPECT_EQ(info.dwButtonNumber, 1u);
    EXPECT_EQ(info.dwPOV, 65535u);

    info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(1, info), kJoyNoError);
    EXPECT_EQ(info.dwButtons, 0x80000000u);
    EXPECT_EQ(info.dwButtonNumber, 1u);
}

// Tags each attached pad by its X axis, so that an id can be traced to a pad.
class PadIds : public LinuxHostPads {
protected:
    VirtualPad& AttachTagged(Sint16 tag) {
        VirtualPad& pad = Attach();
        pad.Axis(0, tag);
        return pad;
    }
    // For ids 0..5: the tag of the pad answering there, or -1 for "unplugged" (167).
    std::array<int, 6> Ids() {
        std::array<int, 6> ids{};
        for (uint32_t id = 0; id < ids.size(); ++id) {
            JoyInfoEx info = FreshSample();
            const uint32_t ex = host_->joyGetPosEx(id, info);
            JoyInfo basic;
            const uint32_t plain = host_->joyGetPos(id, basic);
            EXPECT_EQ(ex, plain) << id;
            EXPECT_TRUE(ex == kJoyNoError || ex == kJoyErrUnplugged) << ex;
            if (ex == kJoyNoError) {
                ids[id] = int(info.dwXpos) - 32768;
                EXPECT_EQ(basic.wXpos, info.dwXpos);
            } else {
                ids[id] = -1;
                // An unanswered read leaves the record as it was.
                const JoyInfoEx untouched = FreshSample();
                EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
            }
        }
        return ids;
    }
};

TEST_F(PadIds, AttachDetachAndReattach) {
    using Ids = std::array<int, 6>;
    EXPECT_EQ(this->Ids(), (Ids{-1, -1, -1, -1, -1, -1}));
    VirtualPad& a = AttachTagged(10);
    EXPECT_EQ(this->Ids(), (Ids{10, -1, -1, -1, -1, -1}));
    VirtualPad& b = AttachTagged(20);
    AttachTagged(30);
    EXPECT_EQ(this->Ids(), (Ids{10, 20, 30, -1, -1, -1}));

    // Unplugged: its id answers 167, the others keep theirs.
    a.Detach();
    EXPECT_EQ(this->Ids(), (Ids{-1, 20, 30, -1, -1, -1}));
    // A newcomer takes the lowest free id.
    AttachTagged(40);
    EXPECT_EQ(this->Ids(), (Ids{40, 20, 30, -1, -1, -1}));
    AttachTagged(50);
    EXPECT_EQ(this->Ids(), (Ids{40, 20, 30, 50, -1, -1}));
    // No id above 3, ever: a fifth pad waits.
    AttachTagged(60);
    EXPECT_EQ(this->Ids(), (Ids{40, 20, 30, 50, -1, -1}));
    // ... until an id frees up.
    b.Detach();
    EXPECT_EQ(this->Ids(), (Ids{40, 60, 30, 50, -1, -1}));
}

TEST_F(PadIds, AnUnpluggedPadAnswersAgainWhenItComesBack) {
    using Ids = std::array<int, 6>;
    AttachTagged(10);
    VirtualPad& b = AttachTagged(20);
    EXPECT_EQ(this->Ids(), (Ids{10, 20, -1, -1, -1, -1}));
    b.Detach();
    // Many polls while it is away: still unplugged, nothing else moves.
    for (int i = 0; i < 50; ++i) {
        JoyInfoEx info = FreshSample();
        ASSERT_EQ(host_->joyGetPosEx(1, info), kJoyErrUnplugged);
    }
    AttachTagged(21);
    EXPECT_EQ(this->Ids(), (Ids{10, 21, -1, -1, -1, -1}));
}

TEST_F(PadIds, PadsPresentBeforeTheHostOpensAreListed) {
    host_.reset();
    AttachTagged(10);
    AttachTagged(20);
    host_ = OpenHost();
    using Ids = std::array<int, 6>;
    EXPECT_EQ(this->Ids(), (Ids{10, 20, -1, -1, -1, -1}));
}

// --- pads in the standard layout ---------------------------------------------------------------

// A pad as SDL sees the real one: the descriptor its virtual twin is made from, and where each
// control sits among the raw buttons, axes and hat, so that a test can move one control at a
// time. SDL 2.26 maps a virtual pad of the game-controller type in one of two ways: a pad whose
// vendor and product the database knows (Microsoft's) gets the database's mapping, which names
// raw controls by number, so the twin must have the real pad's raw layout; any other gets a
// mapping made from the descriptor's button and axis masks, with the raw controls in SDL's own
// order, which is how SDL's HIDAPI drivers present a DualShock 4 or an Elite pad.
struct PadModel {
    const char* label;
    const char* name;
    Uint16 vendor = 0;
    Uint16 product = 0;
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    Uint32 button_mask = 0;
    // Added to the mapping SDL makes, for what 2.26's virtual driver leaves out of it.
    const char* extra_mapping = nullptr;
    std::map<SDL_GameControllerButton, int> raw_button;
    std::map<SDL_GameControllerAxis, int> raw_axis;
    bool dpad_on_hat = false;
};

constexpr Uint32 Bits(std::initializer_list<int> bits) {
    Uint32 mask = 0;
    for (int b : bits) {
        mask |= 1u << b;
    }
    return mask;
}

const PadModel& Xbox360() {
    // The kernel's xpad driver: the triggers are axes 2 and 5, the D-pad is the hat.
    static const PadModel model = {
        .label = "Xbox360",
        .name = "Xbox 360 Controller",
        .vendor = 0x045e,
        .product = 0x028e,
        .axes = 6,
        .buttons = 11,
        .hats = 1,
        .raw_button = {{SDL_CONTROLLER_BUTTON_A, 0},
                       {SDL_CONTROLLER_BUTTON_B, 1},
                       {SDL_CONTROLLER_BUTTON_X, 2},
                       {SDL_CONTROLLER_BUTTON_Y, 3},
                       {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},
                       {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
                       {SDL_CONTROLLER_BUTTON_BACK, 6},
                       {SDL_CONTROLLER_BUTTON_START, 7},
                       {SDL_CONTROLLER_BUTTON_GUIDE, 8},
                       {SDL_CONTROLLER_BUTTON_LEFTSTICK, 9},
                       {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 10}},
        .raw_axis = {{SDL_CONTROLLER_AXIS_LEFTX, 0},
                     {SDL_CONTROLLER_AXIS_LEFTY, 1},
                     {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 2},
                     {SDL_CONTROLLER_AXIS_RIGHTX, 3},
                     {SDL_CONTROLLER_AXIS_RIGHTY, 4},
                     {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 5}},
        .dpad_on_hat = true,
    };
    return model;
}

// SDL's order of buttons and axes, as its HIDAPI drivers report them.
std::map<SDL_GameControllerButton, int> SdlOrderButtons(int count) {
    std::map<SDL_GameControllerButton, int> buttons;
    for (int b = 0; b < count; ++b) {
        buttons[SDL_GameControllerButton(b)] = b;
    }
    return buttons;
}
std::map<SDL_GameControllerAxis, int> SdlOrderAxes() {
    std::map<SDL_GameControllerAxis, int> axes;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        axes[SDL_GameControllerAxis(a)] = a;
    }
    return axes;
}

const PadModel& DualShock4() {
    // SDL's HIDAPI driver: fifteen buttons in SDL's order, the touchpad's click as button 15.
    static const PadModel model = [] {
        PadModel m{.label = "DualShock4",
                   .name = "PS4 Controller",
                   .vendor = 0x054c,
                   .product = 0x09cc,
                   .axes = 6,
                   .buttons = 16,
                   .hats = 0,
                   .button_mask = Bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                        SDL_CONTROLLER_BUTTON_TOUCHPAD}),
                   .extra_mapping = "touchpad:b15,",
                   .raw_button = SdlOrderButtons(15),
                   .raw_axis = SdlOrderAxes(),
                   .dpad_on_hat = false};
        m.raw_button[SDL_CONTROLLER_BUTTON_TOUCHPAD] = 15;
        return m;
    }();
    return model;
}

const PadModel& PaddlePad() {
    // A pad with the misc button and four paddles (an Elite-style pad as SDL's HIDAPI driver
    // gives it), of a maker the database does not know.
    static const PadModel model = {
        .label = "Paddles",
        .name = "Pad with paddles",
        .axes = 6,
        .buttons = 20,
        .hats = 0,
        .button_mask = Bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
        .extra_mapping = nullptr,
        .raw_button = SdlOrderButtons(20),
        .raw_axis = SdlOrderAxes(),
        .dpad_on_hat = false};
    return model;
}

// The virtual twin of a model, with its triggers released as the real pad reports them.
class ModelPad {
public:
    explicit ModelPad(const PadModel& model) : model_(model) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = Uint16(model.axes);
        desc.nbuttons = Uint16(model.buttons);
        desc.nhats = Uint16(model.hats);
        desc.vendor_id = model.vendor;
        desc.product_id = model.product;
        desc.button_mask = model.button_mask;
        desc.name = model.name;
        pad_ = std::make_unique<VirtualPad>(desc);
        const int index = pad_->Index();
        if (model.extra_mapping != nullptr && index >= 0) {
            char* mapping = SDL_GameControllerMappingForDeviceIndex(index);
            EXPECT_NE(mapping, nullptr) << SDL_GetError();
            if (mapping != nullptr) {
                EXPECT_GE(SDL_GameControllerAddMapping(
                              (std::string(mapping) + "," + model.extra_mapping).c_str()),
                          0)
                    << SDL_GetError();
                SDL_free(mapping);
            }
        }
        // SDL's own view of the pad, to check that the model says what SDL does.
        sdl_view_ = index >= 0 ? SDL_GameControllerOpen(index) : nullptr;
        EXPECT_NE(sdl_view_, nullptr) << model.label << " is no game controller to SDL";
        // At rest as the real pad: sticks centred, triggers at the bottom of their axes. (SDL
        // starts the axes it takes for triggers, the fifth and sixth, at the bottom, and those
        // are the right stick's vertical axis and a trigger on the xpad.)
        for (const auto& [axis, raw] : model.raw_axis) {
            const bool trigger =
                axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
            pad_->Axis(raw, trigger ? -32768 : 0);
        }
    }
    ~ModelPad() {
        if (sdl_view_ != nullptr) {
            SDL_GameControllerClose(sdl_view_);
        }
    }
    ModelPad(const ModelPad&) = delete;
    ModelPad& operator=(const ModelPad&) = delete;

    SDL_GameController* SdlView() const { return sdl_view_; }
    bool Has(SDL_GameControllerButton b) const { return model_.raw_button.contains(b); }

    void Button(SDL_GameControllerButton b, bool down) {
        pad_->Button(model_.raw_button.at(b), down);
    }
    void Trigger(SDL_GameControllerAxis a, Sint16 raw) { pad_->Axis(model_.raw_axis.at(a), raw); }
    void Stick(SDL_GameControllerAxis a, Sint16 raw) { pad_->Axis(model_.raw_axis.at(a), raw); }
    void Dpad(Uint8 hat) {
        if (model_.dpad_on_hat) {
            pad_->Hat(hat);
            return;
        }
        Button(SDL_CONTROLLER_BUTTON_DPAD_UP, (hat & SDL_HAT_UP) != 0);
        Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, (hat & SDL_HAT_RIGHT) != 0);
        Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, (hat & SDL_HAT_DOWN) != 0);
        Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, (hat & SDL_HAT_LEFT) != 0);
    }

private:
    const PadModel& model_;
    std::unique_ptr<VirtualPad> pad_;
    SDL_GameController* sdl_view_ = nullptr;
};

// The record's rest in the standard layout: sticks at 32768, released triggers at 32767.
struct RecordAxes {
    uint32_t x = 32768, y = 32768, z = 32768, r = 32768, u = 32767, v = 32767;
    friend bool operator==(const RecordAxes&, const RecordAxes&) = default;
};

RecordAxes AxesOf(const JoyInfoEx& info) {
    return {info.dwXpos, info.dwYpos, info.dwZpos, info.dwRpos, info.dwUpos, info.dwVpos};
}

std::ostream& operator<<(std::ostream& os, const RecordAxes& a) {
    return os << "X " << a.x << " Y " << a.y << " Z " << a.z << " R " << a.r << " U " << a.u
              << " V " << a.v;
}

// Record buttons and the control each stands for; 7 and 8 are the triggers.
struct ButtonRow {
    uint32_t record_button;
    SDL_GameControllerButton control;
};
constexpr ButtonRow kButtonRows[] = {
    {1, SDL_CONTROLLER_BUTTON_Y},
    {2, SDL_CONTROLLER_BUTTON_B},
    {3, SDL_CONTROLLER_BUTTON_A},
    {4, SDL_CONTROLLER_BUTTON_X},
    {5, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {6, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {9, SDL_CONTROLLER_BUTTON_BACK},
    {10, SDL_CONTROLLER_BUTTON_START},
    {11, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {12, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {13, SDL_CONTROLLER_BUTTON_GUIDE},
    {14, SDL_CONTROLLER_BUTTON_MISC1},
    {15, SDL_CONTROLLER_BUTTON_PADDLE1},
    {16, SDL_CONTROLLER_BUTTON_PADDLE2},
    {17, SDL_CONTROLLER_BUTTON_PADDLE3},
    {18, SDL_CONTROLLER_BUTTON_PADDLE4},
    {19, SDL_CONTROLLER_BUTTON_TOUCHPAD},
};

const PadModel* const kModels[] = {&Xbox360(), &DualShock4(), &PaddlePad()};

TEST(StandardLayoutModels, BetweenThemEveryButtonRowIsOnSomePad) {
    for (const ButtonRow& row : kButtonRows) {
        EXPECT_TRUE(
            std::any_of(std::begin(kModels), std::end(kModels),
                        [&](const PadModel* m) { return m->raw_button.contains(row.control); }))
            << "button " << row.record_button;
    }
}

class StandardLayout : public LinuxHostPads, public ::testing::WithParamInterface<const PadModel*> {
protected:
    void SetUp() override {
        LinuxHostPads::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        pad_ = std::make_unique<ModelPad>(*GetParam());
    }
    void TearDown() override {
        pad_.reset();
        LinuxHostPads::TearDown();
    }
    JoyInfoEx Read() {
        JoyInfoEx info = FreshSample();
        EXPECT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
        return info;
    }
    std::unique_ptr<ModelPad> pad_;
};

TEST_P(StandardLayout, SdlMapsTheTwinAsTheModelSays) {
    const PadModel& model = *GetParam();
    SDL_GameController* view = pad_->SdlView();
    ASSERT_NE(view, nullptr);
    for (const auto& [control, raw] : model.raw_button) {
        const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(view, control);
        EXPECT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON) << control;
        EXPECT_EQ(bind.value.button, raw) << control;
    }
    for (const auto& [control, raw] : model.raw_axis) {
        const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(view, control);
        EXPECT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_AXIS) << control;
        EXPECT_EQ(bind.value.axis, raw) << control;
    }
    if (model.dpad_on_hat) {
        const SDL_GameControllerButtonBind up =
            SDL_GameControllerGetBindForButton(view, SDL_CONTROLLER_BUTTON_DPAD_UP);
        EXPECT_EQ(up.bindType, SDL_CONTROLLER_BINDTYPE_HAT);
    }
}

TEST_P(StandardLayout, AtRestTheSticksAreCentredAndTheTriggersAtTheirRest) {
    const JoyInfoEx info = Read();
    EXPECT_EQ(AxesOf(info), RecordAxes{});
    EXPECT_EQ(info.dwButtons, 0u);
    EXPECT_EQ(info.dwButtonNumber, 0u);
    EXPECT_EQ(info.dwPOV, 65535u);
    EXPECT_EQ(info.dwSize, kSampleSize);
    EXPECT_EQ(info.room[0], 0xA5A5A5A5u);
    // The engine takes the pad for an analog one.
    EXPECT_TRUE(AxesLookAnalog(info));
    JoyInfo basic;
    ASSERT_EQ(host_->joyGetPos(0, basic), kJoyNoError);
    EXPECT_EQ(basic.wXpos, info.dwXpos);
    EXPECT_EQ(basic.wZpos, info.dwZpos);
}

TEST_P(StandardLayout, EachButtonAloneLightsItsRecordButton) {
    int tested = 0;
    for (const ButtonRow& row : kButtonRows) {
        if (!pad_->Has(row.control)) {
            continue;
        }
        pad_->Button(row.control, true);
        JoyInfoEx info = Read();
        EXPECT_EQ(info.dwButtons, 1u << (row.record_button - 1)) << "button " << row.record_button;
        EXPECT_EQ(info.dwButtonNumber, 1u);
        EXPECT_EQ(AxesOf(info), RecordAxes{}) << "button " << row.record_button;
        EXPECT_EQ(info.dwPOV, 65535u);
        JoyInfo basic;
        ASSERT_EQ(host_->joyGetPos(0, basic), kJoyNoError);
        EXPECT_EQ(basic.wButtons, row.record_button <= 16 ? info.dwButtons : 0u);
        pad_->Button(row.control, false);
        EXPECT_EQ(Read().dwButtons, 0u);
        ++tested;
    }
    EXPECT_EQ(tested, int(std::count_if(std::begin(kButtonRows), std::end(kButtonRows),
                                        [&](const ButtonRow& r) { return pad_->Has(r.control); })));
    EXPECT_GE(tested, 11);
}

TEST_P(StandardLayout, TriggersAreUAndVAndButtonsSevenAndEightBeyondHalfWay) {
    struct Trigger {
        SDL_GameControllerAxis axis;
        uint32_t RecordAxes::*field;
        uint32_t bit;
    };
    for (const Trigger& t : {Trigger{SDL_CONTROLLER_AXIS_TRIGGERLEFT, &RecordAxes::u, 1u << 6},
                             Trigger{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, &RecordAxes::v, 1u << 7}}) {
        // Raw positions from released to fully pulled; SDL's trigger value (0..32767) for each
        // is read from SDL, and the two in the middle lie either side of half way.
        const Sint16 raws[] = {-32768, -1, 1, 32767};
        const Sint16 sdl_values[] = {0, 16383, 16384, 32767};
        uint32_t previous = 0;
        for (size_t i = 0; i < std::size(raws); ++i) {
            pad_->Trigger(t.axis, raws[i]);
            const JoyInfoEx info = Read();
            ASSERT_EQ(SDL_GameControllerGetAxis(pad_->SdlView(), t.axis), sdl_values[i]);
            RecordAxes want;
            want.*(t.field) = AxesOf(info).*(t.field);
            EXPECT_EQ(AxesOf(info), want) << "only the trigger's own axis moves";
            const uint32_t reading = AxesOf(info).*(t.field);
            if (i == 0) {
                EXPECT_EQ(reading, 32767u);
            } else {
                EXPECT_GT(reading, previous);
            }
            previous = reading;
            EXPECT_EQ(info.dwButtons, sdl_values[i] > 16383 ? t.bit : 0u) << raws[i];
        }
        EXPECT_EQ(previous, 65535u);
        // Released again: exactly the rest it had, so a trigger key bound to it comes up.
        pad_->Trigger(t.axis, -32768);
        EXPECT_EQ(AxesOf(Read()), RecordAxes{});
    }
}

TEST_P(StandardLayout, SticksAreXYAndRZAndNeverShowTheDigitalModeValue) {
    struct StickAxis {
        SDL_GameControllerAxis axis;
        uint32_t RecordAxes::*field;
    };
    const StickAxis sticks[] = {{SDL_CONTROLLER_AXIS_LEFTX, &RecordAxes::x},
                                {SDL_CONTROLLER_AXIS_LEFTY, &RecordAxes::y},
                                {SDL_CONTROLLER_AXIS_RIGHTX, &RecordAxes::r},
                                {SDL_CONTROLLER_AXIS_RIGHTY, &RecordAxes::z}};
    struct Case {
        Sint16 raw;
        uint32_t want;
    };
    const Case cases[] = {{-32768, 0},    {-20000, 12768}, {-258, 32510}, {-257, 32512},
                          {-256, 32512},  {-1, 32767},     {0, 32768},    {1, 32769},
                          {20000, 52768}, {32767, 65535}};
    for (const StickAxis& s : sticks) {
        for (const Case& c : cases) {
            pad_->Stick(s.axis, c.raw);
            RecordAxes want;
            want.*(s.field) = c.want;
            EXPECT_EQ(AxesOf(Read()), want) << "axis " << s.axis << " raw " << c.raw;
        }
        pad_->Stick(s.axis, 0);
    }
}

TEST_P(StandardLayout, DpadIsThePovInHundredthsOfADegree) {
    struct Case {
        Uint8 dpad;
        uint32_t pov;
    };
    const Case cases[] = {
        {SDL_HAT_CENTERED, 65535},
        {SDL_HAT_UP, 0},
        {SDL_HAT_RIGHTUP, 4500},
        {SDL_HAT_RIGHT, 9000},
        {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},
        {SDL_HAT_LEFT, 27000},
        {SDL_HAT_LEFTUP, 31500},
        // Opposite directions cancel out.
        {SDL_HAT_UP | SDL_HAT_DOWN, 65535},
        {SDL_HAT_LEFT | SDL_HAT_RIGHT, 65535},
        {SDL_HAT_UP | SDL_HAT_DOWN | SDL_HAT_RIGHT, 9000},
    };
    for (const Case& c : cases) {
        pad_->Dpad(c.dpad);
        const JoyInfoEx info = Read();
        EXPECT_EQ(info.dwPOV, c.pov) << int(c.dpad);
        EXPECT_EQ(info.dwButtons, 0u) << "the D-pad is no record button";
        EXPECT_EQ(AxesOf(info), RecordAxes{});
    }
}

INSTANTIATE_TEST_SUITE_P(Pads, StandardLayout, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<const PadModel*>& info) {
                             return std::string(info.param->label);
                         });

// Both left-stick axes swept together through their whole travel: were a stick's value simply
// shifted, both would read 32511 at once on the way, and the engine would take the pad for a
// digital one for that moment.
TEST_F(LinuxHostPads, AStandardPadNeverLooksDigital) {
    ModelPad pad(Xbox360());
    for (int raw = -32768; raw <= 32767; ++raw) {
        pad.Stick(SDL_CONTROLLER_AXIS_LEFTX, Sint16(raw));
        pad.Stick(SDL_CONTROLLER_AXIS_LEFTY, Sint16(raw));
        JoyInfoEx info = FreshSample();
        ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
        ASSERT_TRUE(AxesLookAnalog(info)) << raw;
        ASSERT_LE(std::abs(int64_t(info.dwXpos) - (raw + 32768)), 1) << raw;
    }
}

// A trigger key goes down while its trigger is pulled and up when it is released, against the
// rest taken when the pad was selected.
TEST_F(LinuxHostPads, TriggerKeysFollowAStandardPadsTriggers) {
    ModelPad pad(DualShock4());
    test::XWitness witness(host_.get());
    MapperState s;
    s.TriggerKey1 = 65; // A, keycode 38
    s.TriggerKey2 = 66; // B, keycode 56
    // What pad selection does.
    ASSERT_EQ(host_->joyGetPosEx(0, s.Sample), kJoyNoError);
    s.Trigger1Rest = int32_t(s.Sample.dwUpos);
    s.Trigger2Rest = int32_t(s.Sample.dwVpos);
    auto tick = [&] {
        ASSERT_EQ(host_->joyGetPosEx(0, s.Sample), kJoyNoError);
        SendTriggerKeys(s, *host_);
    };
    tick();
    EXPECT_FALSE(witness.AnyKeyDown());
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -30000); // a light pull
    tick();
    EXPECT_TRUE(witness.KeyDown(38));
    EXPECT_FALSE(witness.KeyDown(56));
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    tick();
    EXPECT_TRUE(witness.KeyDown(56));
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    tick();
    EXPECT_FALSE(witness.AnyKeyDown());
}

TEST_F(LinuxHostPads, TheRawOptionKeepsTheDriversOrderForKnownPads) {
    host_.reset();
    LinuxHostOptions options;
    options.raw_pad_layout = true;
    host_ = OpenHost(options);
    ModelPad pad(Xbox360());
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, true); // the xpad's button 6
    pad.Dpad(SDL_HAT_UP);
    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    EXPECT_EQ(info.dwButtons, 1u << 6);
    EXPECT_EQ(info.dwPOV, 0u);
    // X, Y, the left trigger (released: the bottom of its axis), the right stick, the right
    // trigger.
    EXPECT_EQ(AxesOf(info), (RecordAxes{32768, 32768, 0, 32768, 32768, 0}));
}

TEST_F(LinuxHostPads, PadListNamesLayoutsAndCountsWithoutTheHost) {
    host_.reset();
    ModelPad xbox(Xbox360());
    ModelPad ds4(DualShock4());
    Attach(4, 12, 1); // a pad SDL does not know
    struct Want {
        const char* name;
        bool standard;
        int axes, buttons, hats;
    };
    const Want want[] = {{"Xbox 360 Controller", true, 6, 11, 1},
                         {"PS4 Controller", true, 6, 16, 0},
                         {"Virtual Joystick", false, 4, 12, 1}};
    for (bool raw : {false, true}) {
        LinuxHostOptions options;
        options.raw_pad_layout = raw;
        const PadList list = ListLinuxPads(options);
        for (size_t id = 0; id < std::size(want); ++id) {
            const PadListing& pad = list[id];
            EXPECT_TRUE(pad.present) << id;
            EXPECT_EQ(pad.name, want[id].name);
            EXPECT_EQ(pad.standard_layout, want[id].standard && !raw) << id;
            EXPECT_EQ(pad.axes, want[id].axes) << id;
            EXPECT_EQ(pad.buttons, want[id].buttons) << id;
            EXPECT_EQ(pad.hats, want[id].hats) << id;
        }
        EXPECT_FALSE(list[3].present);
    }
    // A host opened now numbers them the same way: the pad SDL does not know answers at 2.
    host_ = OpenHost();
    JoyInfoEx info = FreshSample();
    EXPECT_EQ(host_->joyGetPosEx(2, info), kJoyNoError);
    EXPECT_EQ(host_->joyGetPosEx(3, info), kJoyErrUnplugged);
}

} // namespace
} // namespace quillom
