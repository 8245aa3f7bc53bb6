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

std::unique_ptr<Host> OpenPlatformHost(std::string& error) {
#if defined(_WIN32)
    (void)error;
    return CreateWindowsHost();
#else
    return OpenLinuxHost(error);
#endif
}

std::unique_ptr<Host> CreatePlatformHost() {
    std::string error;
    std::unique_ptr<Host> host = OpenPlatformHost(error);
    if (host == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return host;
}

} // namespace quillom
