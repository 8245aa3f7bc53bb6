// SPDX-License-Identifier: GPL-3.0-or-later
// The side windows behind the main window's SideWindows seam: the help window FormInf and the
// web side panel WebB1.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "mainwindow/side_windows.h"
#include "sidewindows/form_inf.h"
#include "sidewindows/web_panel.h"

namespace quillom {

// The panel's page: QUILLOM_PANEL_URL when it is set and not empty, else kPanelAddress.
QString PanelAddress();

// The panel's browser program: beside the running executable, else in the installed layout's
// libexec/quillom folder; the first of those when neither exists. Empty in a build without the
// web panel.
QString PanelBrowserPath();

class QtSideWindows final : public SideWindows {
public:
    // `address`: the panel's page; `browser`: the panel's browser program (empty: no panel).
    explicit QtSideWindows(QString address = PanelAddress(), QString browser = PanelBrowserPath());

    QString LoadWebPanel(QWidget& main_window, SetWidthTwips set_width) override;
    void ShowHelp(QWidget& main_window) override;
    // What the help window's "copy diagnostics" button copies.
    void SetDiagnostics(Diagnostics diagnostics) { diagnostics_ = std::move(diagnostics); }

    // The panel that LoadWebPanel put into the main window; nullptr before, or once the main
    // window is gone.
    WebPanel* Panel() const { return panel_; }

private:
    QString address_;
    QString browser_;
    Diagnostics diagnostics_;
    QPointer<WebPanel> panel_;
};

} // namespace quillom
