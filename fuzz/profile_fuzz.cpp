// SPDX-License-Identifier: GPL-3.0-or-later
// LoadSettings on arbitrary bytes; whatever it loads must survive a save and a load unchanged
// (but for the walk-radius rule of a complete file), and what is saved loads completely.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/mapper_state.h"
#include "profile/profile.h"

namespace {

using namespace quillom;

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        const char* shm = "/dev/shm";
        std::filesystem::path base =
            std::filesystem::exists(shm) ? shm : std::filesystem::temp_directory_path();
        std::filesystem::path f = base / ("quillom-profile-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

MapperState Defaults() {
    MapperState s;
    ApplyStartupValues(s, 10);
    RestoreDefaults(s);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path input = Folder() / "input.txt";
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    MapperState loaded = Defaults();
    LoadSettings(input, loaded);

    const std::filesystem::path saved = Folder() / "TheSets.txt";
    if (!SaveSettings(saved, loaded)) {
        __builtin_trap();
    }
    MapperState again = Defaults();
    // What the writer writes always loads completely.
    if (LoadSettings(saved, again) != LoadResult::kComplete) {
        __builtin_trap();
    }
    // A complete file never loads a walk radius of 0: it becomes 50.
    if (loaded.WalkRadius == 0) {
        loaded.WalkRadius = 50;
    }
    if (!(loaded == again)) {
        __builtin_trap();
    }
    return 0;
}
