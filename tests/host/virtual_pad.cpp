// SPDX-License-Identifier: GPL-3.0-or-later
// The device nodes of the tests' virtual pads, answered where the host asks SDL for a pad's node.
#include "virtual_pad.h"

#include <dlfcn.h>

namespace quillom::test {

std::map<SDL_Joystick*, std::string>& FakeNodes() {
    static std::map<SDL_Joystick*, std::string> nodes;
    return nodes;
}

} // namespace quillom::test

// Defined in the test program, it is the one the host's code calls; a pad without a node of the
// test's is SDL's to answer for.
extern "C" const char* SDL_JoystickPath(SDL_Joystick* joystick) {
    auto& nodes = quillom::test::FakeNodes();
    if (const auto it = nodes.find(joystick); it != nodes.end()) {
        return it->second.c_str();
    }
    using Real = const char* (*)(SDL_Joystick*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_JoystickPath"));
    return real != nullptr ? real(joystick) : nullptr;
}
