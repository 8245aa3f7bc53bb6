// SPDX-License-Identifier: GPL-3.0-or-later
// The web panel in a window, with the real browser program: the window keeps composing
// without OpenGL, widens and shows the panel when the page carries the marker, changes nothing
// otherwise, and once the page has failed to load nothing of the browser is left running.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <QByteArray>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "chromium_in_tests.h"
#include "event_waits.h"
#include "loopback_server.h"
#include "offscreen_app.h"
#include "sidewindows/web_panel.h"

namespace quillom {
namespace {

using test::WaitUntil;

// Outer widths, frame included, at 96 dpi: 11050 and 15315 twips.
constexpr int kNarrowWidth = 737;
constexpr int kWideWidth = 1021;

const QByteArray kMarkerPage = "<!DOCTYPE html><html><body>"
                               "<input type=\"hidden\" id=\"Rokmark\" value=\"Vantrel:Show\">"
                               "</body></html>";
const QByteArray kPlainPage = "<!DOCTYPE html><html><body>No marker here.</body></html>";

// Widgets that Qt composes through OpenGL: with one of them anywhere in a window, every paint
// of that window is composed as a texture.
bool RendersToTexture(const QWidget& w) {
    return w.inherits("QWebEngineView") || w.inherits("QOpenGLWidget") ||
           w.inherits("QQuickWidget");
}

// A stand-in for the main window at its start-up width, which sets its outer width the way
// the main window does: twips at the screen's dpi, less the frame.
class WebPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        server_.Serve(QStringLiteral("/marker"), kMarkerPage);
        server_.Serve(QStringLiteral("/plain"), kPlainPage);
        window_ = std::make_unique<QWidget>();
        window_->setFixedHeight(556);
        window_->move(50, 50);
        MakePanel([this](int twips) { SetOuterWidth(twips); });
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // The main window's first start-up step.
        SetOuterWidth(11050);
        width_calls_ = 0;
    }

    void TearDown() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void MakePanel(WebPanel::SetOuterWidth set_outer_width) {
        checks_.reset();
        delete panel_;
        panel_ = new WebPanel(window_.get(), std::move(set_outer_width),
                              QStringLiteral(QUILLOM_PANEL_BROWSER));
        checks_ = std::make_unique<QSignalSpy>(panel_, &WebPanel::RevealChecked);
    }

    void SetOuterWidth(int twips) {
        ++width_calls_;
        const int frame = window_->frameGeometry().width() - window_->width();
        window_->setFixedWidth(qRound(twips * window_->logicalDpiX() / 1440.0) - frame);
    }

    // Loads `path` and waits for its reveal check; returns its result.
    bool Load(const QString& path) {
        const qsizetype count = checks_->count() + 1;
        EXPECT_EQ(panel_->Navigate(server_.Url(path)), QString());
        EXPECT_TRUE(WaitUntil([&] { return checks_->count() >= count; }));
        return checks_->count() >= count && checks_->at(count - 1).at(0).toBool();
    }

    int OuterWidth() const { return window_->frameGeometry().width(); }
    QWidget* WebB1() const { return panel_->WebB1(); }

    // The window holds no widget that Qt would compose through OpenGL.
    void ExpectRasterComposition() {
        for (const QWidget* w : window_->findChildren<QWidget*>()) {
            EXPECT_FALSE(RendersToTexture(*w)) << w->metaObject()->className();
        }
        ASSERT_NE(window_->windowHandle(), nullptr);
        EXPECT_EQ(window_->windowHandle()->surfaceType(), QSurface::RasterSurface);
    }

    void ExpectUnchanged() {
        EXPECT_EQ(OuterWidth(), kNarrowWidth);
        EXPECT_FALSE(WebB1()->isVisible());
        EXPECT_EQ(WebB1()->geometry(), QRect(736, 5, 265, 553));
        EXPECT_EQ(width_calls_, 0);
        ExpectRasterComposition();
    }

    void ExpectRevealed() {
        EXPECT_EQ(OuterWidth(), kWideWidth);
        EXPECT_TRUE(WebB1()->isVisible());
        // Up to 3 pixels short of the client area's right edge.
        EXPECT_EQ(WebB1()->geometry(), QRect(736, 5, window_->width() - 736 - 3, 553));
        EXPECT_GT(WebB1()->width(), 265);
        ExpectRasterComposition();
    }

    test::LoopbackServer server_;
    std::unique_ptr<QWidget> window_;
    WebPanel* panel_ = nullptr;
    std::unique_ptr<QSignalSpy> checks_;
    int width_calls_ = 0;
};

TEST_F(WebPanelTest, StartsHiddenAtItsPlaceWithoutABrowser) {
    EXPECT_EQ(WebB1()->parentWidget(), window_.get());
    EXPECT_EQ(WebB1()->objectName(), QStringLiteral("WebB1"));
    EXPECT_EQ(panel_->Browser().state(), QProcess::NotRunning);
    ExpectUnchanged();
}

TEST_F(WebPanelTest, AgreedMarkerWidensTheWindowAndShowsThePageInThePanel) {
    QSignalSpy shown(panel_, &WebPanel::PageShown);
    EXPECT_TRUE(Load(QStringLiteral("/marker")));
    ExpectRevealed();
    EXPECT_EQ(width_calls_, 1);
    EXPECT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    ExpectRasterComposition();
}

TEST_F(WebPanelTest, PageWithoutTheMarkerChangesNothingAndStaysLoaded) {
    EXPECT_FALSE(Load(QStringLiteral("/plain")));
    ExpectUnchanged();
    EXPECT_EQ(panel_->Browser().state(), QProcess::Running);
    // A later document with the marker still shows the panel.
    EXPECT_TRUE(Load(QStringLiteral("/marker")));
    ExpectRevealed();
}

TEST_F(WebPanelTest, FailedLoadLeavesNothingOfTheBrowserRunning) {
    // A loopback port that nothing listens on: the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QSignalSpy ended(panel_, &WebPanel::BrowserEnded);
    EXPECT_EQ(panel_->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QString());
    EXPECT_TRUE(WaitUntil([&] { return !checks_->isEmpty(); }));
    EXPECT_FALSE(checks_->first().at(0).toBool());
    ASSERT_TRUE(WaitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(panel_->Browser().state(), QProcess::NotRunning);
    EXPECT_EQ(panel_->Browser().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel_->Browser().exitCode(), 0);
    // The browser's own helper processes end with it.
    EXPECT_TRUE(WaitUntil([] { return test::LivingDescendants().empty(); }))
        << test::LivingDescendants().size() << " processes left";
    ExpectUnchanged();
}

TEST_F(WebPanelTest, ClosingTheWindowEndsTheBrowser) {
    EXPECT_FALSE(Load(QStringLiteral("/plain")));
    ASSERT_EQ(panel_->Browser().state(), QProcess::Running);
    window_.reset();
    panel_ = nullptr;
    EXPECT_TRUE(WaitUntil([] { return test::LivingDescendants().empty(); }))
        << test::LivingDescendants().size() << " processes left";
}

TEST_F(WebPanelTest, NavigateDescribesWhatItCannotLoad) {
    EXPECT_FALSE(panel_->Navigate(QStringLiteral("http://[::1")).isEmpty());
    EXPECT_FALSE(panel_->Navigate(QStringLiteral("panel.html")).isEmpty());
    EXPECT_EQ(panel_->Browser().state(), QProcess::NotRunning) << "nothing was started";
    WebPanel missing(window_.get(), nullptr, QStringLiteral("/nonexistent/quillom-webpanel"));
    EXPECT_FALSE(missing.Navigate(server_.Url(QStringLiteral("/marker"))).isEmpty());
}

TEST_F(WebPanelTest, RevealStepsAreIndependent) {
    // The window cannot be widened: the panel, with no room to stretch into, keeps its width,
    // and is shown all the same.
    MakePanel([](int) { throw std::runtime_error("cannot resize"); });
    EXPECT_TRUE(Load(QStringLiteral("/marker")));
    EXPECT_EQ(OuterWidth(), kNarrowWidth);
    EXPECT_TRUE(WebB1()->isVisible());
    EXPECT_EQ(WebB1()->geometry(), QRect(736, 5, 265, 553));

    // No way to widen, but a window that is wide already: the panel fills it.
    MakePanel(nullptr);
    window_->setFixedWidth(1100);
    EXPECT_TRUE(Load(QStringLiteral("/marker")));
    EXPECT_TRUE(WebB1()->isVisible());
    EXPECT_EQ(WebB1()->geometry(), QRect(736, 5, 1100 - 736 - 3, 553));
}

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    quillom::test::PrepareChromium();
    quillom::test::AdoptOrphans();
    return quillom::test::RunWithOffscreenApplication(argc, argv);
}
