// SPDX-License-Identifier: GPL-3.0-or-later
// A hidraw pad's evdev node, found in sysfs; and what its events say.
#include "host/linux/pad_event_node.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include <linux/input.h>

namespace quillom {

namespace {

namespace fs = std::filesystem;

// A sysfs bitmap ("1b 0 70000"): words of an unsigned long in hex, the highest first.
std::vector<unsigned long> ReadBitmap(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    // The lowest word first.
    std::vector<unsigned long> bits;
    for (const std::string& word : words) {
        bits.insert(bits.begin(), std::stoul(word, nullptr, 16));
    }
    return bits;
}

bool BitSet(const std::vector<unsigned long>& bits, unsigned bit) {
    constexpr unsigned kWordBits = sizeof(unsigned long) * 8;
    return bit / kWordBits < bits.size() && ((bits[bit / kWordBits] >> (bit % kWordBits)) & 1) != 0;
}

// The input device `input` (sysfs .../input/inputN) is the pad's own: joystick or gamepad
// buttons (BTN_JOYSTICK..BTN_THUMBR and beyond to 0x13f), no pointer, touchpad or motion
// sensor properties.
bool IsPadInput(const fs::path& input) {
    try {
        const std::vector<unsigned long> props = ReadBitmap(input / "properties");
        for (unsigned prop : {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD, INPUT_PROP_ACCELEROMETER}) {
            if (BitSet(props, prop)) {
                return false;
            }
        }
        const std::vector<unsigned long> keys = ReadBitmap(input / "capabilities" / "key");
        for (unsigned key = BTN_JOYSTICK; key < BTN_JOYSTICK + 0x20; ++key) {
            if (BitSet(keys, key)) {
                return true;
            }
        }
    } catch (const std::exception&) {
        // An unreadable or malformed attribute: not taken.
    }
    return false;
}

} // namespace

std::string PadEventNodeBesideHidraw(const std::string& node, const std::string& sys,
                                     const std::string& dev) {
    const std::string name = fs::path(node).filename().string();
    if (name.rfind("hidraw", 0) != 0 || name.size() == 6) {
        return {};
    }
    std::error_code error;
    // The HID device the hidraw node belongs to, and its input devices.
    const fs::path hid = fs::canonical(fs::path(sys) / "class" / "hidraw" / name / "device", error);
    if (error) {
        return {};
    }
    for (const fs::directory_entry& input : fs::directory_iterator(hid / "input", error)) {
        if (input.path().filename().string().rfind("input", 0) != 0 || !IsPadInput(input.path())) {
            continue;
        }
        std::error_code inner;
        for (const fs::directory_entry& e : fs::directory_iterator(input.path(), inner)) {
            const std::string event = e.path().filename().string();
            if (event.rfind("event", 0) == 0 && event.size() > 5) {
                return (fs::path(dev) / "input" / event).string();
            }
        }
    }
    return {};
}

void NoteEvents(const void* events, size_t count, EventBatch& batch) {
    const auto* e = static_cast<const input_event*>(events);
    for (size_t i = 0; i < count; ++i) {
        batch.read_any = true;
        if (e[i].type == EV_KEY ||
            (e[i].type == EV_ABS && e[i].code >= ABS_HAT0X && e[i].code <= ABS_HAT3Y)) {
            batch.button_or_dpad = true;
        }
    }
}

} // namespace quillom
