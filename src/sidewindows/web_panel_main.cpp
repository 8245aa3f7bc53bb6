// SPDX-License-Identifier: GPL-3.0-or-later
// quillom-webpanel: the web side panel's browser, in a process of its own. The main window
// starts it and talks to it over its standard input and output (web_panel_protocol.h); it
// ends when its standard input ends, when its page has failed to load while hidden (or has not
// completed loading 30 seconds after the navigation), or with the main window's process.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#if defined(__linux__)
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QByteArray>
#include <QMetaObject>
#include <QSize>
#include <QSocketNotifier>

#include "sidewindows/chromium_sanitizer_options.h"
#include "sidewindows/panel_browser.h"
#include "sidewindows/web_panel_protocol.h"

namespace {

namespace protocol = quillom::panel_protocol;

// No message from the main window is longer than this; a longer line is not one.
constexpr qsizetype kLongestLine = 65536;

void Send(const protocol::ToMainWindow& message) {
    const QByteArray line = protocol::Line(message);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// One line from the main window.
void Take(quillom::PanelBrowser& browser, const QByteArray& line) {
    const std::optional<protocol::ToBrowser> message = protocol::ReadToBrowser(line);
    if (!message) {
        return;
    }
    if (const auto* load = std::get_if<protocol::Load>(&*message)) {
        if (!browser.Navigate(load->address).isEmpty()) {
            Send(protocol::Ended{});
            QCoreApplication::exit(0);
        }
    } else if (const auto* show = std::get_if<protocol::Show>(&*message)) {
        browser.Show(WId(show->window), QSize(show->width, show->height));
        Send(protocol::Shown{});
    }
}

} // namespace

int main(int argc, char** argv) {
#if defined(__linux__)
    // Never outlive the main window's process, however it ends.
    const pid_t main_process = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != main_process) {
        return 0;
    }
#endif
    QApplication app(argc, argv);
    quillom::PanelBrowser browser;
    QObject::connect(&browser, &quillom::PanelBrowser::RevealChecked, &app,
                     [](bool agreed) { Send(protocol::Checked{agreed}); });
    QObject::connect(&browser, &quillom::PanelBrowser::Ended, &app, [] {
        Send(protocol::Ended{});
        QCoreApplication::exit(0);
    });

    // The main window's lines; the end of the input ends the program.
#if defined(__linux__)
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    protocol::LineReader lines(kLongestLine);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        for (const QByteArray& line : lines.Take(QByteArray(buffer, qsizetype(n)))) {
            Take(browser, line);
        }
    });
    return app.exec();
#else
    // Pipes cannot be watched by the event loop here: a thread reads them and hands each line
    // to the main thread. It may still be blocked in its read when the event loop ends, so the
    // process ends there without unwinding what that thread refers to (Chromium's helper
    // processes end with their job).
    std::thread reader([&browser, &app] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(
                &app, [&browser, text = QByteArray(line.c_str())] { Take(browser, text); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    reader.detach();
    const int status = app.exec();
    std::fflush(stdout);
    std::_Exit(status);
#endif
}
