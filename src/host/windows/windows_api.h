// SPDX-License-Identifier: GPL-3.0-or-later
// <windows.h> as this project includes it: without the min and max macros, which would break
// std::min and std::max, and without the rarely used parts. Include it after the headers of the
// program's own: windows.h defines macros (Yield, among others) that would rename their names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
