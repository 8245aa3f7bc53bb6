// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests on a real X server: a private Xvfb, and one QApplication on Qt's X11
// platform connected to it.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "xvfb_server.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    quillom::test::XvfbServer server;
    std::string error;
    if (!server.Start("1024x768x24", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    server.Stop();
    return result;
}
