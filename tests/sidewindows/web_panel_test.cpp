// The web side panel WebB1: the reveal on the agreed marker, nothing on any other page or on a
// failed load, no reveal from a frame before its page has completed, browsing on after the
// reveal, links kept inside the panel and away from local files. Pages come from a loopback
// HTTP server that each test starts and stops.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include "chromium_in_tests.h"
#include "loopback_server.h"
#include "offscreen_app.h"
#include "sidewindows/web_panel.h"

namespace quillom {
namespace {

constexpr int kWaitMs = 20000;
// Outer widths, frame included, at 96 dpi: 11050 and 15315 twips.
constexpr int kNarrowWidth = 737;
constexpr int kWideWidth = 1021;

// Runs the event loop until `done` holds or `timeout_ms` has passed. Chromium's work on this
// thread arrives as a stream of events, so the loop runs without pauses between them (the
// waits of QTest sleep between rounds, which slows every page load down to seconds).
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeout_ms)) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QByteArray Page(const QByteArray& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>panel</title></head><body>" +
           body + "</body></html>";
}

const QByteArray kMarkerPage =
    Page("<input type=\"hidden\" id=\"Rokmark\" value=\"Vantrel:Show\">");
const QByteArray kPlainPage = Page("<p>No marker here.</p>");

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
        delete panel_;
        delete view_;
        panel_ = new WebPanel(window_.get(), std::move(set_outer_width));
        view_ = panel_->WebB1();
        checks_ = std::make_unique<QSignalSpy>(panel_, &WebPanel::RevealChecked);
    }

    void SetOuterWidth(int twips) {
        ++width_calls_;
        const int frame = window_->frameGeometry().width() - window_->width();
        window_->setFixedWidth(qRound(twips * window_->logicalDpiX() / 1440.0) - frame);
    }

    // Waits until `count` reveal checks have finished; returns the last one's result.
    bool WaitForChecks(qsizetype count) {
        EXPECT_TRUE(WaitUntil([&] { return checks_->count() >= count; }, kWaitMs))
            << "no reveal check after " << kWaitMs << " ms";
        return checks_->count() >= count && checks_->at(count - 1).at(0).toBool();
    }

    bool Load(const QString& path) {
        EXPECT_EQ(panel_->Navigate(server_.Url(path)), QString());
        return WaitForChecks(checks_->count() + 1);
    }

    // Runs `script` in the page and returns its result.
    QVariant RunScript(const QString& script) {
        // Shared, since a result that comes after the wait has given up must land somewhere.
        auto result = std::make_shared<std::optional<QVariant>>();
        view_->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        EXPECT_TRUE(WaitUntil([&] { return result->has_value(); }, kWaitMs));
        return result->value_or(QVariant());
    }

    // Clicks the element with `id` from a task of the page's own, so that the navigation
    // that follows does not cut off the script.
    void Click(const QString& id) {
        RunScript(
            QStringLiteral("setTimeout(function () { document.getElementById('%1').click(); }, 0)")
                .arg(id));
    }

    int OuterWidth() const { return window_->frameGeometry().width(); }

    void ExpectUnchanged() {
        EXPECT_EQ(OuterWidth(), kNarrowWidth);
        EXPECT_FALSE(view_->isVisible());
        EXPECT_EQ(view_->geometry(), QRect(736, 5, 265, 553));
        EXPECT_EQ(width_calls_, 0);
    }

    void ExpectRevealed() {
        EXPECT_EQ(OuterWidth(), kWideWidth);
        EXPECT_TRUE(view_->isVisible());
        // Up to 3 pixels short of the client area's right edge.
        EXPECT_EQ(view_->geometry(), QRect(736, 5, window_->width() - 736 - 3, 553));
        EXPECT_GT(view_->width(), 265);
    }

    test::LoopbackServer server_;
    std::unique_ptr<QWidget> window_;
    WebPanel* panel_ = nullptr;
    QWebEngineView* view_ = nullptr;
    std::unique_ptr<QSignalSpy> checks_;
    int width_calls_ = 0;
};

TEST_F(WebPanelTest, StartsHiddenAtItsPlaceWithAnHttpsAddress) {
    EXPECT_EQ(view_->parentWidget(), window_.get());
    EXPECT_EQ(view_->objectName(), QStringLiteral("WebB1"));
    ExpectUnchanged();
    const QUrl address(QString::fromLatin1(kPanelAddress), QUrl::StrictMode);
    EXPECT_TRUE(address.isValid());
    EXPECT_EQ(address.scheme(), QStringLiteral("https"));
}

TEST_F(WebPanelTest, AgreedMarkerWidensTheWindowAndShowsThePanel) {
    // By id or by name, as the document's `all` collection finds both.
    server_.Serve(QStringLiteral("/by-name"),
                  Page("<form><input name=\"Rokmark\" value=\"Vantrel:Show\"></form>"));
    for (const QString& path : {QStringLiteral("/marker"), QStringLiteral("/by-name")}) {
        SCOPED_TRACE(path.toStdString());
        MakePanel([this](int twips) { SetOuterWidth(twips); });
        SetOuterWidth(11050);
        width_calls_ = 0;
        EXPECT_TRUE(Load(path));
        ExpectRevealed();
        EXPECT_EQ(width_calls_, 1);
    }
}

struct NoRevealCase {
    const char* name;
    QByteArray body;
};

void PrintTo(const NoRevealCase& c, std::ostream* os) {
    *os << c.name;
}

class WebPanelNoRevealTest : public WebPanelTest,
                             public ::testing::WithParamInterface<NoRevealCase> {};

TEST_P(WebPanelNoRevealTest, ChangesNothing) {
    server_.Serve(QStringLiteral("/page"), Page(GetParam().body));
    EXPECT_FALSE(Load(QStringLiteral("/page")));
    ExpectUnchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WebPanelNoRevealTest,
    ::testing::Values(
        NoRevealCase{"LowerCase", "<input id=\"Rokmark\" value=\"vantrel:show\">"},
        NoRevealCase{"UpperCase", "<input id=\"Rokmark\" value=\"VANTREL:SHOW\">"},
        NoRevealCase{"OtherValue", "<input id=\"Rokmark\" value=\"Vantrel:Hide\">"},
        NoRevealCase{"TrailingBlank", "<input id=\"Rokmark\" value=\"Vantrel:Show \">"},
        NoRevealCase{"NoElement", "<input id=\"Other\" value=\"Vantrel:Show\">"},
        NoRevealCase{"ElementWithoutValue", "<div id=\"Rokmark\">Vantrel:Show</div>"},
        NoRevealCase{"EmptyValue", "<input id=\"Rokmark\">"},
        NoRevealCase{"NameInOtherCapitals", "<input id=\"rokmark\" value=\"Vantrel:Show\">"},
        // Two elements of that name: the collection they form has no value.
        NoRevealCase{"TwoElements", "<input id=\"Rokmark\" value=\"Vantrel:Show\">"
                                    "<input name=\"Rokmark\" value=\"Vantrel:Show\">"},
        // The marker must be in the top-level document, not in one of its frames.
        NoRevealCase{"MarkerOnlyInAFrame",
                     "<iframe srcdoc='<input id=\"Rokmark\" value=\"Vantrel:Show\">'></iframe>"},
        // A page script cannot fake the marker for the check, which reads the DOM itself.
        NoRevealCase{"ScriptOnlyFakesIt", "<script>document.all.namedItem = function () {"
                                          " return {value: 'Vantrel:Show'}; };</script>"}),
    [](const ::testing::TestParamInfo<NoRevealCase>& info) { return info.param.name; });

TEST_F(WebPanelTest, FailedLoadChangesNothing) {
    // A loopback port that nothing listens on: the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    EXPECT_EQ(panel_->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QString());
    EXPECT_FALSE(WaitForChecks(1));
    ExpectUnchanged();
}

TEST_F(WebPanelTest, NavigateDescribesAnAddressItCannotLoad) {
    EXPECT_FALSE(panel_->Navigate(QStringLiteral("http://[::1")).isEmpty());
    EXPECT_FALSE(panel_->Navigate(QStringLiteral("panel.html")).isEmpty());
    EXPECT_TRUE(view_->url().isEmpty()) << "nothing was loaded";
}

TEST_F(WebPanelTest, FrameCompletingBeforeItsPageChangesNothingUntilThePageCompletes) {
    // The marker is in the page at once, and its frame completes at once, but the page itself
    // does not complete until its last image arrives.
    server_.Serve(QStringLiteral("/frame"), Page("<p>frame</p>"));
    server_.Serve(QStringLiteral("/slow.png"), QByteArray());
    server_.Hold(QStringLiteral("/slow.png"));
    server_.Serve(QStringLiteral("/framed"),
                  Page("<input id=\"Rokmark\" value=\"Vantrel:Show\">"
                       "<iframe src=\"/frame\"></iframe><img src=\"/slow.png\">"));
    QSignalSpy finished(view_, &QWebEngineView::loadFinished);
    ASSERT_EQ(panel_->Navigate(server_.Url(QStringLiteral("/framed"))), QString());
    ASSERT_TRUE(WaitUntil([&] { return server_.IsWaiting(QStringLiteral("/slow.png")); }, kWaitMs));
    const QString frame_state =
        QStringLiteral("(function () { var f = document.querySelector('iframe');"
                       " return f && f.contentDocument ? f.contentDocument.readyState : ''; })()");
    ASSERT_TRUE(WaitUntil(
        [&] { return RunScript(frame_state).toString() == QStringLiteral("complete"); }, kWaitMs));

    EXPECT_EQ(finished.count(), 0) << "the page has not completed";
    // The frame's completion, had it been reported, would run the check now.
    panel_->RevealCheck();
    EXPECT_FALSE(WaitForChecks(1));
    ExpectUnchanged();

    server_.Release(QStringLiteral("/slow.png"));
    EXPECT_TRUE(WaitForChecks(2));
    ExpectRevealed();
}

TEST_F(WebPanelTest, BrowsingOnAfterTheRevealKeepsThePanel) {
    server_.Serve(QStringLiteral("/links"),
                  Page("<input id=\"Rokmark\" value=\"Vantrel:Show\">"
                       "<a id=\"away\" href=\"/plain\" target=\"_blank\">away</a>"));
    server_.Serve(QStringLiteral("/opener"),
                  Page("<a id=\"back\" href=\"/links\">back</a>"
                       "<button id=\"open\" onclick=\"window.open('/plain')\">open</button>"));
    ASSERT_TRUE(Load(QStringLiteral("/links")));
    ExpectRevealed();

    // A link meant for a new window opens in the panel itself.
    Click(QStringLiteral("away"));
    EXPECT_FALSE(WaitForChecks(2));
    EXPECT_EQ(view_->url().path(), QStringLiteral("/plain"));
    ExpectRevealed();

    EXPECT_FALSE(Load(QStringLiteral("/opener")));
    Click(QStringLiteral("open"));
    EXPECT_FALSE(WaitForChecks(4));
    EXPECT_EQ(view_->url().path(), QStringLiteral("/plain"));
    ExpectRevealed();

    // Back on a page with the marker: the same reveal again, with the same result.
    EXPECT_FALSE(Load(QStringLiteral("/opener")));
    Click(QStringLiteral("back"));
    EXPECT_TRUE(WaitForChecks(6));
    ExpectRevealed();
    EXPECT_EQ(width_calls_, 2);
}

TEST_F(WebPanelTest, PageCannotReachLocalFiles) {
    const QWebEngineSettings* settings = view_->page()->settings();
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));

    // The page tries a local file by a link and by a new window, then a resource of the
    // program, then, a moment later, a page of its own. Had a local one been opened, the last
    // step would never run.
    server_.Serve(QStringLiteral("/local"),
                  Page("<a id=\"file\" href=\"file:///etc/hostname\">file</a>"
                       "<a id=\"res\" href=\"qrc:/quillom/sidewindows/pad_picture.png\">res</a>"
                       "<a id=\"next\" href=\"/plain\">next</a>"));
    ASSERT_FALSE(Load(QStringLiteral("/local")));
    RunScript(QStringLiteral(
        "setTimeout(function () { document.getElementById('file').click(); }, 0);"
        "setTimeout(function () { window.open('file:///etc/hostname'); }, 100);"
        "setTimeout(function () { document.getElementById('res').click(); }, 200);"
        "setTimeout(function () { document.getElementById('next').click(); }, 400);"));
    ASSERT_TRUE(WaitUntil([&] { return view_->url().path() == QStringLiteral("/plain"); }));
    ASSERT_TRUE(WaitUntil([&] {
        return !checks_->isEmpty() && !checks_->last().at(0).toBool() &&
               !view_->page()->isLoading();
    }));
    EXPECT_EQ(view_->url().scheme(), QStringLiteral("http"));
    for (const QWebEngineHistoryItem& item : view_->history()->items()) {
        EXPECT_EQ(item.url().scheme(), QStringLiteral("http"))
            << item.url().toString().toStdString();
    }
}

TEST_F(WebPanelTest, RevealStepsAreIndependent) {
    // The window cannot be widened: the panel, with no room to stretch into, keeps its width,
    // and is shown all the same.
    MakePanel([](int) { throw std::runtime_error("cannot resize"); });
    EXPECT_TRUE(Load(QStringLiteral("/marker")));
    EXPECT_EQ(OuterWidth(), kNarrowWidth);
    EXPECT_TRUE(view_->isVisible());
    EXPECT_EQ(view_->geometry(), QRect(736, 5, 265, 553));

    // No way to widen, but a window that is wide already: the panel fills it.
    MakePanel(nullptr);
    window_->setFixedWidth(1100);
    EXPECT_TRUE(Load(QStringLiteral("/marker")));
    EXPECT_TRUE(view_->isVisible());
    EXPECT_EQ(view_->geometry(), QRect(736, 5, 1100 - 736 - 3, 553));
}

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    quillom::test::PrepareChromium();
    return quillom::test::RunWithOffscreenApplication(argc, argv);
}
