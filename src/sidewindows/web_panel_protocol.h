// The lines that the main window and the panel's browser process exchange, one message a line
// in UTF-8: the main window writes to the browser's standard input, the browser answers on its
// standard output. Anything else on those streams is not a message and is ignored.
#pragma once

#include <QString>

namespace quillom {

// Whether `address` is one the panel can load: an absolute, valid URL. Returns a description
// of what is wrong, or an empty string.
QString CheckPanelAddress(const QString& address);

} // namespace quillom

namespace quillom::panel_protocol {

// Main window to browser.
// "load ADDRESS": load ADDRESS in the page (the first line the browser reads).
inline constexpr char kLoad[] = "load";
// "show WID WIDTH HEIGHT": show the page in a view of WIDTH by HEIGHT pixels inside the native
// window WID (decimal), the panel's area of the main window; again: resize it.
inline constexpr char kShow[] = "show";
// The end of the standard input ends the browser.

// Browser to main window.
// "checked 1" / "checked 0": a completed document did or did not carry the agreed marker.
inline constexpr char kChecked[] = "checked";
// "shown": the view is on the screen inside the panel's area.
inline constexpr char kShown[] = "shown";
// "ended": a navigation failed (or did not complete in time) while the page was not shown, so
// nothing can show it any more; the browser ends.
inline constexpr char kEnded[] = "ended";

} // namespace quillom::panel_protocol
