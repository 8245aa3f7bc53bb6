// SPDX-License-Identifier: GPL-3.0-or-later
// quillom-icon: renders the program's icon, drawn by the same code as the window's icon, as
// PNG files in the freedesktop icon theme layout (SIZExSIZE/apps/NAME.png) for installing, or
// as one Windows icon file holding every size an executable's icon needs.
//   quillom-icon OUTPUT_FOLDER ICON_NAME   the PNG files (run at build time)
//   quillom-icon --ico FILE                the Windows icon; run it by hand after changing the
//                                          drawing and commit packaging/windows/quillom.ico
#include <cstdio>
#include <cstring>
#include <iterator>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QtEndian>

#include "mainwindow/app_icon.h"

namespace {

// An .ico file whose images are PNG data, which Windows reads since Vista: a directory of one
// entry per size, then the images.
bool WriteIco(const QString& path) {
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};
    QByteArray header;
    QByteArray images;
    auto put16 = [](QByteArray& out, quint16 v) {
        const quint16 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 2);
    };
    auto put32 = [](QByteArray& out, quint32 v) {
        const quint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 4);
    };
    put16(header, 0); // reserved
    put16(header, 1); // an icon
    put16(header, quint16(std::size(sizes)));
    const quint32 first = quint32(6 + 16 * std::size(sizes));
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!quillom::QuillomIconImage(size).save(&buffer, "PNG")) {
            return false;
        }
        header.append(char(size == 256 ? 0 : size)); // 0 stands for 256
        header.append(char(size == 256 ? 0 : size));
        header.append(char(0)); // no palette
        header.append(char(0));
        put16(header, 1);  // planes
        put16(header, 32); // bits per pixel
        put32(header, quint32(png.size()));
        put32(header, first + quint32(images.size()));
        images += png;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(header + images) == header.size() + images.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillom-icon OUTPUT_FOLDER ICON_NAME\n"
                             "       quillom-icon --ico FILE\n");
        return 2;
    }
    // Painting needs a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (std::strcmp(argv[1], "--ico") == 0) {
        if (!WriteIco(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "quillom-icon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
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
