// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows shell itself says about an installed program, for the installer's test:
// the player's folders as the shell names them, and what a shortcut starts, read through the
// shell's own IShellLink as Explorer reads it. Prints UTF-8, one `name=value` a line.
//   windows_shell_probe folders
//   windows_shell_probe shortcut FILE.lnk
#include <cstdio>
#include <string>

#include "windows_support.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

void Print(const char* name, const std::wstring& value) {
    std::printf("%s=%s\n", name, quillom::test::Utf8(value).c_str());
}

bool PrintFolder(const char* name, REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, 0, nullptr, &path);
    if (SUCCEEDED(result)) {
        Print(name, path);
    } else {
        std::fprintf(stderr, "no known folder %s (0x%08lx)\n", name,
                     static_cast<unsigned long>(result));
    }
    ::CoTaskMemFree(path);
    return SUCCEEDED(result);
}

int Shortcut(const wchar_t* file) {
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link)))) {
        std::fprintf(stderr, "the shell has no shortcut object\n");
        return 1;
    }
    IPersistFile* persist = nullptr;
    HRESULT result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    if (SUCCEEDED(result)) {
        result = persist->Load(file, STGM_READ);
        persist->Release();
    }
    if (FAILED(result)) {
        std::fprintf(stderr, "not a shortcut the shell can read (0x%08lx)\n",
                     static_cast<unsigned long>(result));
        link->Release();
        return 1;
    }
    // Raw: the path as stored, not one the shell went looking for had the file moved.
    wchar_t text[MAX_PATH * 2] = {};
    int index = 0;
    if (SUCCEEDED(link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) {
        Print("target", text);
    }
    text[0] = L'\0';
    if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH * 2))) {
        Print("workdir", text);
    }
    text[0] = L'\0';
    if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH * 2, &index))) {
        Print("icon", text);
        Print("icon_index", std::to_wstring(index));
    }
    link->Release();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring what = argc >= 2 ? argv[1] : L"";
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "COM did not start\n");
        return 1;
    }
    int status = 2;
    if (what == L"folders" && argc == 2) {
        const bool found = PrintFolder("local_app_data", FOLDERID_LocalAppData) &&
                           PrintFolder("programs_menu", FOLDERID_Programs);
        status = found ? 0 : 1;
    } else if (what == L"shortcut" && argc == 3) {
        status = Shortcut(argv[2]);
    } else {
        std::fprintf(stderr, "usage: windows_shell_probe folders | shortcut FILE.lnk\n");
    }
    ::CoUninitialize();
    return status;
}
