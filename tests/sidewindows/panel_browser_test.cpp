// SPDX-License-Identifier: GPL-3.0-or-later
// The web panel's browser: the request to be shown on the agreed marker, nothing on any other
// page, the end of everything on a failed load while hidden, no request from a frame before
// its page has completed, browsing on once shown, links kept inside the panel and away from
// local files. Pages come from a loopback HTTP server that each test starts and stops.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "chromium_in_tests.h"
#include "event_waits.h"
#include "loopback_server.h"
#include "offscreen_app.h"
#include "sidewindows/panel_browser.h"
#include "sidewindows/web_panel.h"

namespace quillom {
namespace {

constexpr int kWaitMs = test::kBrowserWaitMs;
using test::WaitUntil;

QByteArray Page(const QByteArray& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>panel</title></head><body>" +
           body + "</body></html>";
}

const QByteArray kMarkerPage =
    Page("<input type=\"hidden\" id=\"Rokmark\" value=\"Vantrel:Show\">");
const QByteArray kPlainPage = Page("<p>No marker here.</p>");

// The panel's browser on its own, as its process runs it: a page that no view shows until
// the browser is asked to show it.
class PanelBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        server_.Serve(QStringLiteral("/marker"), kMarkerPage);
        server_.Serve(QStringLiteral("/plain"), kPlainPage);
        MakeBrowser();
    }

    void TearDown() override {
        browser_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void MakeBrowser(std::chrono::milliseconds hidden_load_limit = kHiddenLoadLimit) {
        checks_.reset();
        ended_.reset();
        browser_ = std::make_unique<PanelBrowser>(nullptr, hidden_load_limit);
        checks_ = std::make_unique<QSignalSpy>(browser_.get(), &PanelBrowser::RevealChecked);
        ended_ = std::make_unique<QSignalSpy>(browser_.get(), &PanelBrowser::Ended);
    }

    QWebEnginePage* WebPage() const { return browser_->WebPage(); }

    // Waits until `count` reveal checks have finished; returns the last one's result.
    bool WaitForChecks(qsizetype count) {
        EXPECT_TRUE(WaitUntil([&] { return checks_->count() >= count; }, kWaitMs))
            << "no reveal check after " << kWaitMs << " ms";
        return checks_->count() >= count && checks_->at(count - 1).at(0).toBool();
    }

    bool Load(const QString& path) {
        EXPECT_EQ(browser_->Navigate(server_.Url(path)), QString());
        return WaitForChecks(checks_->count() + 1);
    }

    // Runs `script` in the page and returns its result.
    QVariant RunScript(const QString& script) {
        // Shared, since a result that comes after the wait has given up must land somewhere.
        auto result = std::make_shared<std::optional<QVariant>>();
        WebPage()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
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

    // Nothing shows the page, and it is still there for a later document.
    void ExpectHiddenAndKept() {
        EXPECT_EQ(browser_->View(), nullptr);
        EXPECT_NE(WebPage(), nullptr);
        EXPECT_EQ(ended_->count(), 0);
    }

    test::LoopbackServer server_;
    std::unique_ptr<PanelBrowser> browser_;
    std::unique_ptr<QSignalSpy> checks_;
    std::unique_ptr<QSignalSpy> ended_;
};

TEST_F(PanelBrowserTest, StartsWithAPageThatNoViewShows) {
    ExpectHiddenAndKept();
    EXPECT_TRUE(WebPage()->profile()->isOffTheRecord());
    const QUrl address(QString::fromLatin1(kPanelAddress), QUrl::StrictMode);
    EXPECT_TRUE(address.isValid());
    EXPECT_EQ(address.scheme(), QStringLiteral("https"));
}

TEST_F(PanelBrowserTest, AgreedMarkerAsksToBeShown) {
    // By id or by name, as the document's `all` collection finds both.
    server_.Serve(QStringLiteral("/by-name"),
                  Page("<form><input name=\"Rokmark\" value=\"Vantrel:Show\"></form>"));
    for (const QString& path : {QStringLiteral("/marker"), QStringLiteral("/by-name")}) {
        SCOPED_TRACE(path.toStdString());
        MakeBrowser();
        EXPECT_TRUE(Load(path));
        // Asking is all the check does: the main window decides, and has the page shown.
        ExpectHiddenAndKept();
    }
}

struct NoRevealCase {
    const char* name;
    QByteArray body;
};

void PrintTo(const NoRevealCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelBrowserNoRevealTest : public PanelBrowserTest,
                                 public ::testing::WithParamInterface<NoRevealCase> {};

TEST_P(PanelBrowserNoRevealTest, ChangesNothing) {
    server_.Serve(QStringLiteral("/page"), Page(GetParam().body));
    EXPECT_FALSE(Load(QStringLiteral("/page")));
    ExpectHiddenAndKept();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PanelBrowserNoRevealTest,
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

TEST_F(PanelBrowserTest, FailedLoadWhileHiddenEndsThePageAndItsProfile) {
    // A loopback port that nothing listens on: the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QPointer<QWebEnginePage> page = WebPage();
    const QPointer<QWebEngineProfile> profile = WebPage()->profile();
    EXPECT_EQ(browser_->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QString());
    EXPECT_FALSE(WaitForChecks(1));
    ASSERT_TRUE(WaitUntil([&] { return !ended_->isEmpty(); }));
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(profile, nullptr);
    EXPECT_EQ(WebPage(), nullptr);
    EXPECT_EQ(browser_->View(), nullptr);
    // Nothing is left to load a page into.
    EXPECT_FALSE(browser_->Navigate(server_.Url(QStringLiteral("/marker"))).isEmpty());
}

// The server takes the connection and never answers: the hidden page never completes. Past the
// limit (short here) that counts as a failed load: the check reports no marker, and the page
// and its profile end.
TEST_F(PanelBrowserTest, HiddenPageThatNeverCompletesEndsAtTheLimit) {
    server_.Hold(QStringLiteral("/never"));
    MakeBrowser(std::chrono::milliseconds(200));
    const QPointer<QWebEnginePage> page = WebPage();
    const QPointer<QWebEngineProfile> profile = WebPage()->profile();
    ASSERT_EQ(browser_->Navigate(server_.Url(QStringLiteral("/never"))), QString());
    ASSERT_TRUE(WaitUntil([&] { return !ended_->isEmpty(); }));
    EXPECT_EQ(checks_->count(), 1);
    EXPECT_FALSE(checks_->at(0).at(0).toBool());
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(profile, nullptr);
    EXPECT_EQ(WebPage(), nullptr);
    EXPECT_FALSE(browser_->LoadLimitRunning());
}

// What the limit times: each navigation of the hidden page from its start until it completes,
// whether the program or the page itself started it; never a page that the panel shows. The
// request held by the server is what keeps each navigation from completing; the limit is long
// enough here never to be reached.
TEST_F(PanelBrowserTest, OnlyAHiddenPagesUnfinishedNavigationIsTimed) {
    MakeBrowser(std::chrono::hours(1));
    EXPECT_FALSE(browser_->LoadLimitRunning());
    server_.Serve(QStringLiteral("/held"), kPlainPage);
    server_.Hold(QStringLiteral("/held"));
    ASSERT_EQ(browser_->Navigate(server_.Url(QStringLiteral("/held"))), QString());
    EXPECT_TRUE(browser_->LoadLimitRunning());
    ASSERT_TRUE(WaitUntil([&] { return server_.IsWaiting(QStringLiteral("/held")); }));
    EXPECT_TRUE(browser_->LoadLimitRunning());
    server_.Release(QStringLiteral("/held"));
    EXPECT_FALSE(WaitForChecks(1));
    EXPECT_FALSE(browser_->LoadLimitRunning());

    // The page moves on by itself to a page that does not come.
    server_.Serve(QStringLiteral("/slow"), kPlainPage);
    server_.Hold(QStringLiteral("/slow"));
    RunScript(QStringLiteral("setTimeout(function () { location.href = '/slow'; }, 0)"));
    ASSERT_TRUE(WaitUntil([&] { return server_.IsWaiting(QStringLiteral("/slow")); }));
    EXPECT_TRUE(WaitUntil([&] { return browser_->LoadLimitRunning(); }));

    // Shown (the main window asked), the page is the user's: the wait is no longer timed, and
    // later navigations are not either.
    browser_->Show(0, QSize(282, 553));
    EXPECT_FALSE(browser_->LoadLimitRunning());
    server_.Release(QStringLiteral("/slow"));
    EXPECT_FALSE(WaitForChecks(2));
    server_.Serve(QStringLiteral("/later"), kPlainPage);
    server_.Hold(QStringLiteral("/later"));
    ASSERT_EQ(browser_->Navigate(server_.Url(QStringLiteral("/later"))), QString());
    ASSERT_TRUE(WaitUntil([&] { return server_.IsWaiting(QStringLiteral("/later")); }));
    EXPECT_FALSE(browser_->LoadLimitRunning());
    EXPECT_EQ(ended_->count(), 0);
    server_.Release(QStringLiteral("/later"));
}

TEST_F(PanelBrowserTest, PageWithoutTheMarkerStaysForALaterDocument) {
    EXPECT_FALSE(Load(QStringLiteral("/plain")));
    ExpectHiddenAndKept();
    // The page moves on by itself to one with the marker: the panel can still be shown.
    RunScript(QStringLiteral("setTimeout(function () { location.href = '/marker'; }, 0)"));
    EXPECT_TRUE(WaitForChecks(2));
    ExpectHiddenAndKept();
}

TEST_F(PanelBrowserTest, NavigationReplacedBeforeItCompletesIsNoFailure) {
    // The page is still loading (its image is held back) when it moves on: its own load is
    // cut off, which ends nothing, and the page it moved to is checked.
    server_.Serve(QStringLiteral("/slow.png"), QByteArray());
    server_.Hold(QStringLiteral("/slow.png"));
    server_.Serve(QStringLiteral("/moving"),
                  Page("<img src=\"/slow.png\"><script>setTimeout(function () {"
                       " location.href = '/marker'; }, 0);</script>"));
    EXPECT_TRUE(Load(QStringLiteral("/moving")));
    EXPECT_EQ(checks_->count(), 1);
    ExpectHiddenAndKept();
    server_.Release(QStringLiteral("/slow.png"));
}

TEST_F(PanelBrowserTest, NavigateDescribesAnAddressItCannotLoad) {
    EXPECT_FALSE(browser_->Navigate(QStringLiteral("http://[::1")).isEmpty());
    EXPECT_FALSE(browser_->Navigate(QStringLiteral("panel.html")).isEmpty());
    EXPECT_TRUE(WebPage()->url().isEmpty()) << "nothing was loaded";
}

TEST_F(PanelBrowserTest, FrameCompletingBeforeItsPageChangesNothingUntilThePageCompletes) {
    // The marker is in the page at once, and its frame completes at once, but the page itself
    // does not complete until its last image arrives.
    server_.Serve(QStringLiteral("/frame"), Page("<p>frame</p>"));
    server_.Serve(QStringLiteral("/slow.png"), QByteArray());
    server_.Hold(QStringLiteral("/slow.png"));
    server_.Serve(QStringLiteral("/framed"),
                  Page("<input id=\"Rokmark\" value=\"Vantrel:Show\">"
                       "<iframe src=\"/frame\"></iframe><img src=\"/slow.png\">"));
    QSignalSpy finished(WebPage(), &QWebEnginePage::loadFinished);
    ASSERT_EQ(browser_->Navigate(server_.Url(QStringLiteral("/framed"))), QString());
    ASSERT_TRUE(WaitUntil([&] { return server_.IsWaiting(QStringLiteral("/slow.png")); }, kWaitMs));
    const QString frame_state =
        QStringLiteral("(function () { var f = document.querySelector('iframe');"
                       " return f && f.contentDocument ? f.contentDocument.readyState : ''; })()");
    ASSERT_TRUE(WaitUntil(
        [&] { return RunScript(frame_state).toString() == QStringLiteral("complete"); }, kWaitMs));

    EXPECT_EQ(finished.count(), 0) << "the page has not completed";
    // The frame's completion, had it been reported, would run the check now.
    browser_->RevealCheck();
    EXPECT_FALSE(WaitForChecks(1));
    ExpectHiddenAndKept();

    server_.Release(QStringLiteral("/slow.png"));
    EXPECT_TRUE(WaitForChecks(2));
}

TEST_F(PanelBrowserTest, BrowsingOnAfterTheRevealKeepsThePanel) {
    server_.Serve(QStringLiteral("/links"),
                  Page("<input id=\"Rokmark\" value=\"Vantrel:Show\">"
                       "<a id=\"away\" href=\"/plain\" target=\"_blank\">away</a>"));
    server_.Serve(QStringLiteral("/opener"),
                  Page("<a id=\"back\" href=\"/links\">back</a>"
                       "<button id=\"open\" onclick=\"window.open('/plain')\">open</button>"));
    ASSERT_TRUE(Load(QStringLiteral("/links")));
    browser_->Show(0, QSize(282, 553));
    QWebEngineView* view = browser_->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->page(), WebPage());
    EXPECT_EQ(view->objectName(), QStringLiteral("WebB1"));
    EXPECT_EQ(view->size(), QSize(282, 553));
    EXPECT_TRUE(view->isVisible());

    // A link meant for a new window opens in the panel itself.
    Click(QStringLiteral("away"));
    EXPECT_FALSE(WaitForChecks(2));
    EXPECT_EQ(WebPage()->url().path(), QStringLiteral("/plain"));

    EXPECT_FALSE(Load(QStringLiteral("/opener")));
    Click(QStringLiteral("open"));
    EXPECT_FALSE(WaitForChecks(4));
    EXPECT_EQ(WebPage()->url().path(), QStringLiteral("/plain"));

    // A page that fails to load once the panel shows: the panel stays, to browse on from.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    EXPECT_EQ(browser_->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QString());
    EXPECT_FALSE(WaitForChecks(5));

    // Back on a page with the marker: the same request again.
    EXPECT_FALSE(Load(QStringLiteral("/opener")));
    Click(QStringLiteral("back"));
    EXPECT_TRUE(WaitForChecks(7));
    EXPECT_EQ(browser_->View(), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(ended_->count(), 0);
    // Asked again, the view takes the new size.
    browser_->Show(0, QSize(300, 553));
    EXPECT_EQ(view->size(), QSize(300, 553));
}

TEST_F(PanelBrowserTest, PageCannotReachLocalFiles) {
    const QWebEngineSettings* settings = WebPage()->settings();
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
    ASSERT_TRUE(WaitUntil([&] { return WebPage()->url().path() == QStringLiteral("/plain"); }));
    ASSERT_TRUE(WaitUntil([&] {
        return !checks_->isEmpty() && !checks_->last().at(0).toBool() && !WebPage()->isLoading();
    }));
    EXPECT_EQ(WebPage()->url().scheme(), QStringLiteral("http"));
    for (const QWebEngineHistoryItem& item : WebPage()->history()->items()) {
        EXPECT_EQ(item.url().scheme(), QStringLiteral("http"))
            << item.url().toString().toStdString();
    }
}

TEST_F(PanelBrowserTest, ScriptBoxesOpenNothing) {
    // Shown, as a view is what such boxes would be opened over.
    ASSERT_FALSE(Load(QStringLiteral("/plain")));
    browser_->Show(0, QSize(282, 553));
    const QWidgetList before = QApplication::topLevelWidgets();
    server_.Serve(QStringLiteral("/boxes"),
                  Page("<script>alert('a'); var c = confirm('b'); var p = prompt('c', 'd');"
                       " document.title = 'after ' + c + ' ' + p;</script>"));
    EXPECT_FALSE(Load(QStringLiteral("/boxes")));
    // Each box answered at once, as if dismissed, and none was opened.
    EXPECT_EQ(RunScript(QStringLiteral("document.title")).toString(),
              QStringLiteral("after false null"));
    EXPECT_EQ(QApplication::topLevelWidgets(), before);
}

// A second site on another port, and what the panel sent to the desktop's browser.
class PanelBrowserOriginTest : public PanelBrowserTest {
protected:
    void SetUp() override {
        PanelBrowserTest::SetUp();
        ASSERT_TRUE(other_.Start());
        other_.Serve(QStringLiteral("/marker"), kMarkerPage);
        browser_->SetOpenElsewhere([this](const QUrl& url) { opened_.push_back(url); });
    }

    QString OtherMarker() const { return other_.Url(QStringLiteral("/marker")); }

    test::LoopbackServer other_;
    std::vector<QUrl> opened_;
};

TEST_F(PanelBrowserOriginTest, ScriptsCannotTakeThePanelToAnotherSite) {
    server_.Serve(QStringLiteral("/away"), Page(QByteArray("<a id=\"link\" href=\"") +
                                                OtherMarker().toUtf8() + "\">away</a>"));
    ASSERT_FALSE(Load(QStringLiteral("/away")));
    // A script's navigation, a link clicked by a script, a new window and a redirect through
    // the page's own site: none loads the other site, none reaches the desktop's browser.
    server_.Serve(QStringLiteral("/redirect"), QByteArray());
    RunScript(QStringLiteral("location.href = '%1'").arg(OtherMarker()));
    Click(QStringLiteral("link"));
    RunScript(QStringLiteral("window.open('%1')").arg(OtherMarker()));
    // A page of its own site afterwards shows that the rest was dropped, not still on its way.
    RunScript(QStringLiteral("setTimeout(function () { location.href = '/plain'; }, 300)"));
    ASSERT_TRUE(WaitUntil([&] { return WebPage()->url().path() == QStringLiteral("/plain"); }));
    EXPECT_FALSE(WaitForChecks(2));
    EXPECT_TRUE(other_.Requested().isEmpty()) << other_.Requested().join(' ').toStdString();
    EXPECT_TRUE(opened_.empty());
    for (qsizetype i = 0; i < checks_->count(); ++i) {
        EXPECT_FALSE(checks_->at(i).at(0).toBool());
    }
}

TEST_F(PanelBrowserOriginTest, LinkTheUserClicksToAnotherSiteOpensInTheDesktopsBrowser) {
    // A link that covers the whole page, so that a click anywhere lands on it.
    server_.Serve(QStringLiteral("/away"),
                  Page(QByteArray("<a id=\"link\" style=\"display:block;height:500px\" href=\"") +
                       OtherMarker().toUtf8() + "\">away</a>"));
    ASSERT_FALSE(Load(QStringLiteral("/away")));
    browser_->Show(0, QSize(282, 553));
    QWebEngineView* view = browser_->View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ASSERT_TRUE(WaitUntil([&] { return view->focusProxy() != nullptr; }));
    // The click lands once the page is on the screen; until then it is lost, so it is made
    // again until the browser takes it.
    ASSERT_TRUE(WaitUntil([&] {
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(40, 40));
        return WaitUntil([&] { return !opened_.empty(); }, 500);
    }));
    // Each click that reached the link sent it there, and nothing else was sent.
    for (const QUrl& url : opened_) {
        EXPECT_EQ(url, QUrl(OtherMarker()));
    }
    EXPECT_EQ(WebPage()->url().path(), QStringLiteral("/away"));
    EXPECT_TRUE(other_.Requested().isEmpty());
}

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    quillom::test::PrepareChromium();
    return quillom::test::RunWithOffscreenApplication(argc, argv);
}
