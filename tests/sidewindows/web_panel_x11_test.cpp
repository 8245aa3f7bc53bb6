// SPDX-License-Identifier: GPL-3.0-or-later
// The web panel on a real X server: the browser's view is embedded in the window's panel area
// and shows the page there, while the window itself keeps composing without OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "chromium_in_tests.h"
#include "event_waits.h"
#include "loopback_server.h"
#include "sidewindows/web_panel.h"
#include "xvfb_server.h"

namespace quillom {
namespace {

using test::WaitUntil;

// The page's colour, which the panel's area must show once the page is in it.
const QColor kPageColour(10, 120, 200);

QColor ScreenColourAt(const QPoint& at) {
    const QImage pixel =
        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return pixel.isNull() ? QColor() : pixel.pixelColor(0, 0);
}

TEST(WebPanelOnX11, PageShowsInsideThePanelArea) {
    test::LoopbackServer server;
    ASSERT_TRUE(server.Start());
    server.Serve(QStringLiteral("/marker"),
                 "<!DOCTYPE html><html><body style=\"margin:0;background:rgb(10,120,200)\">"
                 "<input type=\"hidden\" id=\"Rokmark\" value=\"Vantrel:Show\"></body></html>");
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(737, 556);
    window->move(0, 0);
    auto* panel = new WebPanel(
        window.get(), [&window](int twips) { window->setFixedWidth(twips / 15); },
        QStringLiteral(QUILLOM_PANEL_BROWSER));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy checks(panel, &WebPanel::RevealChecked);
    QSignalSpy shown(panel, &WebPanel::PageShown);
    ASSERT_EQ(panel->Navigate(server.Url(QStringLiteral("/marker"))), QString());
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    ASSERT_EQ(checks.count(), 1);
    EXPECT_TRUE(checks.first().at(0).toBool());
    EXPECT_EQ(window->width(), 1021);

    // The middle of the panel's area, in screen coordinates, shows the page.
    const QPoint middle = window->mapToGlobal(panel->WebB1()->geometry().center());
    EXPECT_TRUE(WaitUntil([&] { return ScreenColourAt(middle) == kPageColour; }))
        << "the panel's area shows " << ScreenColourAt(middle).name().toStdString();
    // The window around it is the window's own.
    EXPECT_NE(ScreenColourAt(window->mapToGlobal(QPoint(300, 300))), kPageColour);
    EXPECT_EQ(window->windowHandle()->surfaceType(), QSurface::RasterSurface);

    window.reset();
    EXPECT_TRUE(WaitUntil([] {
        // The X server is this test's child too.
        return test::LivingDescendants().size() <= 1;
    }));
}

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    quillom::test::XvfbServer x;
    std::string error;
    if (!x.Start("1280x800x24", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    quillom::test::PrepareChromium();
    quillom::test::AdoptOrphans();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
