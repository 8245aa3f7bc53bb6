// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of reading the profile at start-up and of saving it (which flushes to the disk), on a
// file in a temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/mapper_state.h"
#include "profile/profile.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;

class TempProfile {
public:
    // The process id keeps runs that overlap apart, but every instance within one process gets the
    // same path, so only one may be alive at a time.
    TempProfile()
        : folder_(fs::temp_directory_path() /
                  ("quillom-profile-bench-" + std::to_string(getpid()))) {
        fs::create_directories(folder_);
    }
    ~TempProfile() {
        // With an error code, a failed removal is ignored; a throw from a destructor would end the
        // program.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // A copy's destructor would delete the folder while the other object still used it.
    TempProfile(const TempProfile&) = delete;
    TempProfile& operator=(const TempProfile&) = delete;

    fs::path File() const { return folder_ / "TheSets.txt"; }

private:
    fs::path folder_;
};

MapperState DefaultState() {
    MapperState s;
    ApplyStartupValues(s, 10);
    RestoreDefaults(s);
    return s;
}

void BM_LoadSettings(benchmark::State& state) {
    TempProfile temp;
    const MapperState defaults = DefaultState();
    // The file is written once, before timing starts, so the loop measures reading alone.
    if (!SaveSettings(temp.File(), defaults)) {
        state.SkipWithError("cannot write the profile");
        return;
    }
    for (auto _ : state) {
        // Each pass loads into a fresh copy of the defaults, and the copying counts in the time.
        MapperState s = defaults;
        LoadSettings(temp.File(), s);
        benchmark::DoNotOptimize(s.ExtendedAxis);
    }
}
BENCHMARK(BM_LoadSettings);

void BM_SaveSettings(benchmark::State& state) {
    TempProfile temp;
    const MapperState defaults = DefaultState();
    for (auto _ : state) {
        const bool saved = bool(SaveSettings(temp.File(), defaults));
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillom
