// quillom-webpanel: the web side panel's browser, in a process of its own. The main window
// starts it and talks to it over its standard input and output (web_panel_protocol.h); it
// ends when its standard input ends, when its page has failed to load while hidden (or has not
// completed loading 30 seconds after the navigation), or with the main window's process.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QMetaObject>
#include <QSize>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include "sidewindows/chromium_sanitizer_options.h"
#include "sidewindows/panel_browser.h"
#include "sidewindows/web_panel_protocol.h"

namespace {

void Send(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One line from the main window.
void Take(quillom::PanelBrowser& browser, const QString& line) {
    namespace protocol = quillom::panel_protocol;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 2 && words[0] == QLatin1String(protocol::kLoad)) {
        if (!browser.Navigate(words[1]).isEmpty()) {
            Send(protocol::kEnded);
            QCoreApplication::exit(0);
        }
        return;
    }
    if (words.size() == 4 && words[0] == QLatin1String(protocol::kShow)) {
        bool ok[3] = {false, false, false};
        const qulonglong wid = words[1].toULongLong(&ok[0]);
        const int width = words[2].toInt(&ok[1]);
        const int height = words[3].toInt(&ok[2]);
        if (ok[0] && ok[1] && ok[2] && width > 0 && height > 0) {
            browser.Show(WId(wid), QSize(width, height));
            Send(protocol::kShown);
        }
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
    QObject::connect(&browser, &quillom::PanelBrowser::RevealChecked, &app, [](bool agreed) {
        Send(std::string(quillom::panel_protocol::kChecked) + (agreed ? " 1" : " 0"));
    });
    QObject::connect(&browser, &quillom::PanelBrowser::Ended, &app, [] {
        Send(quillom::panel_protocol::kEnded);
        QCoreApplication::exit(0);
    });

    // The main window's lines; the end of the input ends the program.
#if defined(__linux__)
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, size_t(n));
        if (pending.size() > 65536 && pending.find('\n') == std::string::npos) {
            pending.clear(); // no message is that long
        }
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            Take(browser, QString::fromUtf8(pending.data(), qsizetype(end)));
            pending.erase(0, end + 1);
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
                &app, [&browser, text = QString::fromUtf8(line.c_str())] { Take(browser, text); },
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
