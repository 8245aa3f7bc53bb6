// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows tests share: <windows.h> as they all include it, and the few helpers every
// one of them needs (the test program's folder, a file's bytes, UTF-8, the keyboard's state).
#pragma once

#include <filesystem>
#include <string>

#include "host/windows/windows_api.h"

namespace quillom::test {

// The folder that holds this test program (and, in the build, quillom.exe with its DLLs), as
// GetModuleFileNameW gives it.
std::filesystem::path ExecutableFolder();

// Reads a whole file; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);

// `wide` in UTF-8.
std::string Utf8(const std::wstring& wide);

// Whether the system has `vk` down, as any process sees it.
bool KeyIsDown(int vk);

} // namespace quillom::test
