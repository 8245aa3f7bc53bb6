// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window and the panel's browser process agree on: the addresses the panel loads
// and the lines they exchange.
#include "sidewindows/web_panel_protocol.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QStringList>
#include <QUrl>

namespace quillom {

// Checks that an address is a valid absolute URL, turns typed messages into single text lines and
// back, and cuts an arriving byte stream into such lines. A sender writes out what Line returns;
// the receiver feeds its bytes to LineReader::Take and hands the returned lines to the matching
// Read function, which expects the line end to be gone already. A line that does not parse gives
// an empty optional, not an error.
QString CheckPanelAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        return QCoreApplication::translate("quillom::WebPanel", "网页地址无效（%1）：%2")
            .arg(address, url.errorString());
    }
    if (url.isRelative()) {
        return QCoreApplication::translate("quillom::WebPanel", "网页地址不完整（%1）：缺少协议")
            .arg(address);
    }
    return {};
}

namespace panel_protocol {

namespace {

constexpr char kLoad[] = "load";
constexpr char kShow[] = "show";
constexpr char kChecked[] = "checked";
constexpr char kShown[] = "shown";
constexpr char kEnded[] = "ended";

// Joins the lambdas into one visitor; a message type added to a variant without a lambda for it
// does not compile.
template <typename... F> struct Overloaded : F... { using F::operator()...; };

} // namespace

QByteArray Line(const ToBrowser& message) {
    return std::visit(
        Overloaded{
            [](const Load& load) { return QByteArray(kLoad) + ' ' + load.address.toUtf8() + '\n'; },
            [](const Show& show) {
                // Show{42, 800, 600} becomes "show 42 800 600\n", the word order that
                // ReadToBrowser relies on.
                return QByteArray(kShow) + ' ' + QByteArray::number(show.window) + ' ' +
                       QByteArray::number(show.width) + ' ' + QByteArray::number(show.height) +
                       '\n';
            },
        },
        message);
}

QByteArray Line(const ToMainWindow& message) {
    return std::visit(Overloaded{
                          [](const Checked& checked) {
                              return QByteArray(kChecked) + (checked.agreed ? " 1\n" : " 0\n");
                          },
                          [](const Shown&) { return QByteArray(kShown) + '\n'; },
                          [](const Ended&) { return QByteArray(kEnded) + '\n'; },
                      },
                      message);
}

std::optional<ToBrowser> ReadToBrowser(const QByteArray& line) {
    const QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // An address with a space inside would split into three words and be refused here.
    if (words.size() == 2 && words[0] == QLatin1String(kLoad)) {
        return Load{words[1]};
    }
    if (words.size() == 4 && words[0] == QLatin1String(kShow)) {
        // A failed conversion yields 0, which is also a value a window number could have, so
        // success is tracked apart from the numbers.
        bool ok[3] = {false, false, false};
        const Show show{words[1].toULongLong(&ok[0]), words[2].toInt(&ok[1]),
                        words[3].toInt(&ok[2])};
        if (ok[0] && ok[1] && ok[2] && show.width > 0 && show.height > 0) {
            return show;
        }
    }
    return std::nullopt;
}

std::optional<ToMainWindow> ReadToMainWindow(const QByteArray& line) {
    const QByteArray checked(kChecked);
    if (line == checked + " 1") {
        return Checked{true};
    }
    if (line == checked + " 0") {
        return Checked{false};
    }
    if (line == kShown) {
        return Shown{};
    }
    if (line == kEnded) {
        return Ended{};
    }
    return std::nullopt;
}

QList<QByteArray> LineReader::Take(const QByteArray& bytes) {
    pending_ += bytes;
    QList<QByteArray> lines;
    // With "shown\nen" pending, this returns "shown" and keeps "en" until a later call brings
    // "ded\n".
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        lines.append(pending_.left(end));
        pending_.remove(0, end + 1);
    }
    // Tested after the complete lines are taken out, so many short lines arriving at once do not
    // count against the limit.
    if (pending_.size() > longest_) {
        pending_.clear();
    }
    return lines;
}

} // namespace panel_protocol

} // namespace quillom
