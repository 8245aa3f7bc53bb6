// SPDX-License-Identifier: GPL-3.0-or-later
// Quillom's icon, drawn in code: a gamepad on a blue tile.
#pragma once

#include <QIcon>
#include <QImage>

namespace quillom {

// The icon at one size, `size` by `size` pixels.
QImage QuillomIconImage(int size);
// The icon at the sizes window managers ask for.
QIcon QuillomIcon();

} // namespace quillom
