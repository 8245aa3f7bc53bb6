// The window tests' entry: one QApplication on the offscreen platform for every test.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The tests never need a display; CTest sets the same, this covers a direct run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
