// SPDX-License-Identifier: GPL-3.0-or-later
// A hidraw pad's evdev node, found through sysfs: a Sony pad served by its kernel driver has
// three input devices under its HID device (the pad, its touchpad, its motion sensors), and
// only the pad's own reports only changes of the sticks and buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <linux/input.h>
#include <stdlib.h>
#include <unistd.h>

#include "host/linux/pad_event_node.h"
#include "host/linux/pad_wake_nodes.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;

class PadEventNodeTest : public ::testing::Test {
protected:
    PadEventNodeTest() {
        std::string name = (fs::temp_directory_path() / "quillom-sysfs-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        root = name;
    }
    ~PadEventNodeTest() override { fs::remove_all(root); }

    // An input device `input` with its event node `event` under the HID device `hid`.
    void Input(const std::string& hid, const std::string& input, const std::string& event,
               const std::string& properties, const std::string& keys) {
        const fs::path at = root / "sys/devices/usb" / hid / "input" / input;
        fs::create_directories(at / event);
        fs::create_directories(at / "capabilities");
        std::ofstream(at / "properties") << properties << "\n";
        std::ofstream(at / "capabilities" / "key") << keys << "\n";
    }
    // The hidraw node `name` of the HID device `hid`.
    void Hidraw(const std::string& name, const std::string& hid) {
        fs::create_directories(root / "sys/devices/usb" / hid / "hidraw" / name);
        fs::create_directories(root / "sys/class/hidraw" / name);
        fs::create_directory_symlink(root / "sys/devices/usb" / hid,
                                     root / "sys/class/hidraw" / name / "device");
    }
    std::string Find(const std::string& node) {
        return PadEventNodeBesideHidraw(node, (root / "sys").string(), "/dev");
    }

    fs::path root;
};

// BTN_SOUTH (0x130) is bit 48 of the fifth word; BTN_LEFT (0x110) bit 16 of it.
constexpr const char* kGamepadKeys = "7fff000000000000 0 0 0 0";
constexpr const char* kTouchpadKeys = "10000 0 0 0 0";

TEST_F(PadEventNodeTest, TheEventNodeOfThePadItselfIsFound) {
    const std::string hid = "0003:054C:09CC.0005";
    Hidraw("hidraw3", hid);
    // The touchpad (pointer and button pad) and the motion sensors (accelerometer) come first.
    Input(hid, "input20", "event18", "5", kTouchpadKeys);
    Input(hid, "input21", "event19", "40", "0");
    Input(hid, "input22", "event20", "0", kGamepadKeys);
    EXPECT_EQ(Find("/dev/hidraw3"), "/dev/input/event20");
}

TEST_F(PadEventNodeTest, NothingIsFoundWhereThereIsNoCheaperNode) {
    const std::string hid = "0003:057E:2009.0007";
    Hidraw("hidraw1", hid);
    EXPECT_EQ(Find("/dev/hidraw1"), "") << "a HID device no kernel driver serves";
    Input(hid, "input5", "event5", "40", kGamepadKeys);
    EXPECT_EQ(Find("/dev/hidraw1"), "") << "only motion sensors";
    EXPECT_EQ(Find("/dev/hidraw9"), "") << "a hidraw node sysfs does not know";
    EXPECT_EQ(Find("/dev/input/event4"), "") << "an evdev node is waited on as it is";
    EXPECT_EQ(Find("/dev/hidraw"), "");
}

// The node the host waits on, and the one the diagnostics name: the evdev node beside a hidraw
// one where it opens, else the hidraw node itself where that opens, else none.
TEST_F(PadEventNodeTest, TheWakeNodeIsTheEvdevNodeWhereItOpensElseTheNodeItself) {
    const std::string hid = "0003:054C:09CC.0005";
    Hidraw("hidraw3", hid);
    Input(hid, "input22", "event20", "0", kGamepadKeys);
    const fs::path dev = root / "dev";
    fs::create_directories(dev / "input");
    const std::string hidraw = (dev / "hidraw3").string();
    const std::string event = (dev / "input" / "event20").string();
    const struct {
        bool hidraw_opens;
        bool event_opens;
        std::string waited;
    } kCases[] = {
        {true, true, event},
        {true, false, hidraw},
        {false, true, event},
        {false, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.hidraw_opens) + std::to_string(c.event_opens));
        // A node that is not there cannot be opened, by root either.
        for (const auto& [path, opens] :
             {std::pair{hidraw, c.hidraw_opens}, {event, c.event_opens}}) {
            fs::remove(path);
            if (opens) {
                std::ofstream(path).put('r');
            }
        }
        const PadWakeNode node = OpenPadWakeNode(hidraw, (root / "sys").string(), dev.string());
        EXPECT_EQ(node.beside, event);
        EXPECT_EQ(node.path, c.waited);
        EXPECT_EQ(node.fd >= 0, !c.waited.empty());
        EXPECT_EQ(node.BesideHidraw(), c.waited == event);
        if (node.fd >= 0) {
            ::close(node.fd);
        }
    }
    // Any other node is waited on as it is.
    std::ofstream(event).put('r');
    const PadWakeNode plain = OpenPadWakeNode(event, (root / "sys").string(), dev.string());
    EXPECT_EQ(plain.path, event);
    EXPECT_EQ(plain.beside, "");
    EXPECT_FALSE(plain.BesideHidraw());
    ::close(plain.fd);
}

TEST(PadEventBatch, ButtonsAndTheDpadAreToldApartFromSticks) {
    input_event events[3]{};
    events[0].type = EV_ABS;
    events[0].code = ABS_X;
    events[1].type = EV_ABS;
    events[1].code = ABS_RY;
    events[2].type = EV_SYN;
    EventBatch sticks;
    NoteEvents(events, 3, sticks);
    EXPECT_TRUE(sticks.read_any);
    EXPECT_FALSE(sticks.button_or_dpad);

    for (const auto& [type, code] : {std::pair{EV_KEY, BTN_SOUTH}, std::pair{EV_ABS, ABS_HAT0Y}}) {
        events[1].type = uint16_t(type);
        events[1].code = uint16_t(code);
        EventBatch batch;
        NoteEvents(events, 3, batch);
        EXPECT_TRUE(batch.button_or_dpad) << type << " " << code;
    }
}

} // namespace
} // namespace quillom
