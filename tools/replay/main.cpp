// SPDX-License-Identifier: GPL-3.0-or-later
// quillom-replay TRACE: runs the main window on Qt's offscreen platform and the simulated
// host, drives it by the commands of TRACE, and prints every host output and every value
// asked for. Exit status 0 when the whole trace ran, 2 at the first line it cannot run.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "trace_runner.h"

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Lines end in LF on every platform, so a trace's output is the same bytes everywhere.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    if (argc != 2) {
        std::cerr << "usage: quillom-replay TRACE\n";
        return 2;
    }
    std::ifstream trace(argv[1], std::ios::binary);
    if (!trace) {
        std::cerr << "quillom-replay: cannot read " << argv[1] << "\n";
        return 2;
    }
    // No display is needed: the window is never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    quillom::replay::TraceRunner runner(std::cout);
    if (!runner.Ready()) {
        std::cerr << "quillom-replay: cannot make a temporary folder for the profile\n";
        return 2;
    }
    return runner.Run(trace, std::cerr);
}
