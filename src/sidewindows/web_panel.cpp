// SPDX-License-Identifier: GPL-3.0-or-later
// The web side panel in the main window: starts the panel's browser process, and widens the
// window and shows the panel with the browser's view inside when its page asks for it.
#include "sidewindows/web_panel.h"

#include <exception>
#include <optional>
#include <utility>
#include <variant>

#if defined(__linux__)
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QFileInfo>
#include <QWindow>

#include "mainwindow/window_layout.h"

namespace quillom {

namespace {

// No message from the browser is longer than this; a longer line is not one.
constexpr qsizetype kLongestLine = 4096;

} // namespace

QString WebEngineCannotStart() {
#if defined(__linux__)
    const bool sandbox_off =
        qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 ||
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
    if (geteuid() == 0 && !sandbox_off) {
        return QCoreApplication::translate(
            "quillom::WebPanel", "网页面板未启动：浏览器组件不能以 root 身份在沙盒中运行");
    }
#endif
    return {};
}

WebPanel::WebPanel(QWidget* main_window, SetOuterWidth set_outer_width, QString browser)
    : QObject(main_window), main_window_(main_window), set_outer_width_(std::move(set_outer_width)),
      browser_program_(std::move(browser)), browser_lines_(kLongestLine),
      area_window_(new QWindow()),
      // The container takes the area's window into its keeping. It is a plain native window,
      // not a render-to-texture widget: the main window goes on composing without OpenGL.
      web_b1_(QWidget::createWindowContainer(area_window_, main_window)) {
    web_b1_->setObjectName(QStringLiteral("WebB1"));
    web_b1_->setGeometry(kWebPanelPlace);
    web_b1_->hide();
    browser_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&browser_, &QProcess::readyReadStandardOutput, this, &WebPanel::TakeBrowserOutput);
    connect(&browser_, &QProcess::finished, this, &WebPanel::BrowserEnded);
}

WebPanel::~WebPanel() {
    delete web_b1_;
    browser_.disconnect(this);
    if (browser_.state() == QProcess::NotRunning) {
        return;
    }
    // The end of its input ends the browser; one that does not end in time is stopped.
    browser_.closeWriteChannel();
    if (!browser_.waitForFinished(2000)) {
        browser_.kill();
        browser_.waitForFinished(1000);
    }
}

QString WebPanel::Navigate(const QString& address) {
    if (QString wrong = CheckPanelAddress(address); !wrong.isEmpty()) {
        return wrong;
    }
    if (browser_.state() == QProcess::NotRunning) {
        if (!QFileInfo(browser_program_).isExecutable()) {
            return QCoreApplication::translate("quillom::WebPanel",
                                               "网页面板未启动：找不到浏览器程序 %1")
                .arg(browser_program_);
        }
        browser_lines_.Clear();
        browser_.start(browser_program_, {});
        if (!browser_.waitForStarted(10000)) {
            return QCoreApplication::translate("quillom::WebPanel", "网页面板未启动：%1")
                .arg(browser_.errorString());
        }
    }
    browser_.write(panel_protocol::Line(panel_protocol::Load{address}));
    return {};
}

void WebPanel::TakeBrowserOutput() {
    for (const QByteArray& line : browser_lines_.Take(browser_.readAllStandardOutput())) {
        Take(line);
    }
}

void WebPanel::Take(const QByteArray& line) {
    const std::optional<panel_protocol::ToMainWindow> message =
        panel_protocol::ReadToMainWindow(line);
    if (!message) {
        return;
    }
    if (const auto* checked = std::get_if<panel_protocol::Checked>(&*message)) {
        if (checked->agreed) {
            Reveal();
        }
        emit RevealChecked(checked->agreed);
    } else if (std::holds_alternative<panel_protocol::Shown>(*message)) {
        emit PageShown();
    }
    // "ended" needs no answer: the browser's process ends next, which BrowserEnded reports.
}

void WebPanel::Reveal() {
    // Three independent steps: one that fails is skipped and the others still run.
    if (set_outer_width_) {
        try {
            set_outer_width_(kDesignWidthTwips);
        } catch (const std::exception&) {
            // The window keeps its width; the panel is still sized and shown.
        }
    }
    if (web_b1_ == nullptr) {
        return;
    }
    const int width = main_window_->width() - web_b1_->x() - kWebPanelRightMargin;
    if (width > 0) {
        web_b1_->resize(width, web_b1_->height());
    }
    web_b1_->show();
    // The browser puts its view into the panel's area, at the area's size.
    browser_.write(panel_protocol::Line(panel_protocol::Show{qulonglong(area_window_->winId()),
                                                             web_b1_->width(), web_b1_->height()}));
}

} // namespace quillom
