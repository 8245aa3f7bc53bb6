// quillom-icon: renders the program's icon, drawn by the same code as the window's icon, as
// PNG files in the freedesktop icon theme layout (SIZExSIZE/apps/NAME.png) for installing.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "mainwindow/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillom-icon OUTPUT_FOLDER ICON_NAME\n");
        return 2;
    }
    // Painting needs a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    // The sizes desktops look up in the hicolor theme; 512 for software centres.
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString sub = QStringLiteral("%1x%1/apps").arg(size);
        const QString file =
            folder + QLatin1Char('/') + sub + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir(folder).mkpath(sub) || !quillom::QuillomIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "quillom-icon: cannot write %s\n", file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
