// SPDX-License-Identifier: GPL-3.0-or-later
// Environment settings for Qt's window-system plugin, made before the QApplication exists.
#include "app/window_system.h"

#include <QByteArray>
#include <QtGlobal>

namespace quillom {

void TuneWindowSystem() {
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
#endif
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
}

} // namespace quillom
