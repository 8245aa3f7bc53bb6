// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's size and the web panel's place in it: the window sizes itself by these, and
// the side windows put the panel there and widen the window to hold it.
#pragma once

#include <QRect>

namespace quillom {

// Widths are given in twips, 1/1440 inch: 15 to the pixel at the design's 96 dpi.
inline constexpr int kTwipsPerPixel = 15;
// The window's outer width at start-up, which leaves the web panel outside; and its design
// width, which holds the panel, once the panel's page asks to be shown.
inline constexpr int kNarrowWidthTwips = 11050;
inline constexpr int kDesignWidthTwips = 15315;
inline constexpr int kWindowHeight = 556;

// WebB1, the web panel's area in the client area, while it is hidden. Once shown it stretches
// to this many pixels short of the client area's right edge.
inline constexpr QRect kWebPanelPlace(736, 5, 265, 553);
inline constexpr int kWebPanelRightMargin = 3;

} // namespace quillom
