// SPDX-License-Identifier: GPL-3.0-or-later
// The side windows behind the main window's SideWindows seam: the help window FormInf and the
// web side panel WebB1.
#include "qt_side_windows.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "sidewindows/form_inf.h"

namespace quillom {

QString PanelAddress() {
    const QString chosen = qEnvironmentVariable("QUILLOM_PANEL_URL");
    return chosen.isEmpty() ? QString::fromLatin1(kPanelAddress) : chosen;
}

QString PanelBrowserPath() {
#if defined(QUILLOM_WEB_PANEL)
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(QString::fromLatin1(kPanelBrowserProgram));
    const QString installed = here.filePath(QStringLiteral("../libexec/quillom/") +
                                            QString::fromLatin1(kPanelBrowserProgram));
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed)) {
        return QDir::cleanPath(installed);
    }
    return beside;
#else
    return {};
#endif
}

QtSideWindows::QtSideWindows(QString address, QString browser)
    : address_(std::move(address)), browser_(std::move(browser)) {}

QString QtSideWindows::LoadWebPanel(QWidget& main_window, SetWidthTwips set_width) {
    if (browser_.isEmpty()) {
        return {}; // a build without the panel
    }
    if (const QString reason = WebEngineCannotStart(); !reason.isEmpty()) {
        return reason;
    }
    // The panel and its reveal live with the main window, which owns them.
    panel_ = new WebPanel(&main_window, std::move(set_width), browser_);
    return panel_->Navigate(address_);
}

void QtSideWindows::ShowHelp(QWidget& main_window) {
    ShowFormInf(&main_window, diagnostics_);
}

} // namespace quillom
