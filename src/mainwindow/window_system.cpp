/*
 * Passes defaults to Qt through the process environment, which Qt reads as it starts.
 */
#include "mainwindow/window_system.h"

#include <QByteArray>
#include <QtGlobal>

namespace quillom {

void TuneWindowSystem() {
    // Set but empty also counts as set.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
}

} // namespace quillom
