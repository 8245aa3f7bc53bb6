// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that chooses the platform's host.
#include "host/platform_host.h"

#include <cstdio>

#if defined(_WIN32)
#include "host/windows/windows_host.h"
#elif defined(__linux__)
#include "host/linux/linux_host.h"
#else
#error "Quillom has a host for Linux (X11) and Windows only."
#endif

namespace quillom {

namespace {

#if defined(_WIN32)
// The preprocessor picks one backend at compile time, and this converter or its Linux twin copies
// the shared options into that backend's own type. A field not copied keeps the backend's default,
// so a new shared option needs a line in both converters.
WindowsHostOptions ForWindows(const PlatformHostOptions& options) {
    WindowsHostOptions windows_options;
    windows_options.raw_pad_layout = options.raw_pad_layout;
    return windows_options;
}
#else
LinuxHostOptions ForLinux(const PlatformHostOptions& options) {
    LinuxHostOptions linux_options;
    linux_options.raw_pad_layout = options.raw_pad_layout;
    return linux_options;
}
#endif

} // namespace

std::unique_ptr<Host> OpenPlatformHost(std::string& error, const PlatformHostOptions& options) {
#if defined(_WIN32)
    (void)error;
    return CreateWindowsHost(ForWindows(options));
#else
    return OpenLinuxHost(error, ForLinux(options));
#endif
}

std::unique_ptr<Host> CreatePlatformHost(const PlatformHostOptions& options) {
    std::string error;
    std::unique_ptr<Host> host = OpenPlatformHost(error, options);
    // The null host is still returned after the message, so callers must check for it.
    if (host == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return host;
}

std::unique_ptr<Host> CreatePlatformHost() {
    // Default options leave raw_pad_layout false.
    return CreatePlatformHost(PlatformHostOptions{});
}

// On Windows last_words is never called, so no cleanup may depend on it.
void EndOnLostDisplay(void (*last_words)()) {
#if defined(_WIN32)
    (void)last_words;
#else
    EndOnLostXConnection(last_words);
#endif
}

// Uses the same option conversion as OpenPlatformHost, so both get the same layout choice.
PadList ListPlatformPads(const PlatformHostOptions& options) {
#if defined(_WIN32)
    return ListWindowsPads(ForWindows(options));
#else
    return ListLinuxPads(ForLinux(options));
#endif
}

} // namespace quillom
