// SPDX-License-Identifier: GPL-3.0-or-later
// The lines that the main window and the panel's browser process exchange, one message a line
// in UTF-8: the main window writes to the browser's standard input, the browser answers on its
// standard output. Both programs write and read them through this file only. Anything else on
// those streams is not a message and is ignored.
#pragma once

#include <optional>
#include <variant>

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillom {

// Whether `address` is one the panel can load: an absolute, valid URL. Returns a description
// of what is wrong, or an empty string.
QString CheckPanelAddress(const QString& address);

} // namespace quillom

namespace quillom::panel_protocol {

// Main window to browser.
// "load ADDRESS": load ADDRESS in the page (the first line the browser reads). An address that
// passes CheckPanelAddress holds no space and no line end.
struct Load {
    QString address;
    friend bool operator==(const Load&, const Load&) = default;
};
// "show WID WIDTH HEIGHT": show the page in a view of WIDTH by HEIGHT pixels (both above 0)
// inside the native window WID (decimal), the panel's area of the main window; again: resize it.
struct Show {
    qulonglong window = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Show&, const Show&) = default;
};
// The end of the standard input ends the browser.
using ToBrowser = std::variant<Load, Show>;

// Browser to main window.
// "checked 1" / "checked 0": a completed document did or did not carry the agreed marker.
struct Checked {
    bool agreed = false;
    friend bool operator==(const Checked&, const Checked&) = default;
};
// "shown": the view is on the screen inside the panel's area.
struct Shown {
    friend bool operator==(const Shown&, const Shown&) = default;
};
// "ended": a navigation failed (or did not complete in time) while the page was not shown, so
// nothing can show it any more; the browser ends.
struct Ended {
    friend bool operator==(const Ended&, const Ended&) = default;
};
using ToMainWindow = std::variant<Checked, Shown, Ended>;

// A message as it goes on the wire: its line, line end included.
QByteArray Line(const ToBrowser& message);
QByteArray Line(const ToMainWindow& message);

// The message a line read from the other side holds (without its line end), or nothing when the
// line is not one. The browser takes its words apart at spaces, any number of them; the main
// window takes only its lines exactly as the browser writes them.
std::optional<ToBrowser> ReadToBrowser(const QByteArray& line);
std::optional<ToMainWindow> ReadToMainWindow(const QByteArray& line);

// Cuts a stream into lines as its bytes arrive.
class LineReader {
public:
    // No message is longer than `longest` bytes: what has come of a line that is still not
    // complete after more than that is dropped.
    explicit LineReader(qsizetype longest) : longest_(longest) {}

    // Takes the bytes that arrived; returns the lines they complete, without their line ends.
    QList<QByteArray> Take(const QByteArray& bytes);
    // Forgets an unfinished line (a new stream starts).
    void Clear() { pending_.clear(); }

private:
    qsizetype longest_;
    QByteArray pending_;
};

} // namespace quillom::panel_protocol
