// SPDX-License-Identifier: GPL-3.0-or-later
// The browser of the web side panel: the page that no view shows, the marker check, the rules
// that keep the page inside the panel, and the view that shows it once asked to.
#include "sidewindows/panel_browser.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEvent>
#include <QUrl>
#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "sidewindows/web_panel_protocol.h"

namespace quillom {

namespace {

// Reads the marker's value from the top-level document, or null when there is none. A load
// that is still under way (a frame of the page may have completed, the page not) has no
// marker yet. document.all is falsy by design, so it is used, not tested. Several elements
// of that name give a collection, which has no value, as has an element without one. Runs in
// an isolated world, where the page's own scripts cannot redefine what is read.
constexpr char kReadMarkerScript[] = R"js(
(function () {
    try {
        if (document.readyState !== 'complete') {
            return null;
        }
        var entry = document.all.namedItem('Rokmark');
        if (entry === null || entry === undefined) {
            return null;
        }
        var value = entry.value;
        return typeof value === 'string' ? value : null;
    } catch (error) {
        return null;
    }
})()
)js";

// Chromium's code for a navigation that another one replaced before it completed.
constexpr int kNavigationAborted = -3;

// The port a URL names, or its scheme's usual one.
int PortOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

// How long a click or key press in the panel lets a navigation to another site count as the
// user's: long enough for a page's click handler, as a browser would allow a popup.
constexpr qint64 kUserActionMs = 5000;

} // namespace

// The panel's page, which trusts only its own site:
// - the top-level document stays on the origin of the page the program loaded; a link that
//   the user clicks to another site opens in the desktop's browser, and any other navigation
//   there (a script's, a redirect's) is dropped;
// - links and scripts that would open a new window open it nowhere: a page of the panel's own
//   site loads in the panel itself, another site's goes to the desktop's browser when the
//   user asked for it;
// - the page cannot navigate the panel to local files or the program's own resources; only the
//   program's own navigation (Navigate) may. Chromium refuses such navigations from web pages
//   already; the rule is stated here so that it does not rest on the engine's defaults;
// - JavaScript's alert, confirm and prompt open no box: a box in the tool's name could ask the
//   player for anything, and none is needed to show a page.
class PanelBrowser::Page final : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    }

    // The program loads `url`: its origin is the page's own from now on.
    void LoadOwn(const QUrl& url) {
        origin_ = url;
        load(url);
    }

    bool OnOwnOrigin(const QUrl& url) const {
        return url.scheme().compare(origin_.scheme(), Qt::CaseInsensitive) == 0 &&
               url.host().compare(origin_.host(), Qt::CaseInsensitive) == 0 &&
               PortOf(url) == PortOf(origin_);
    }

    // A click or a key press in the panel's view.
    void UserActed() { user_action_.start(); }

    std::function<void(const QUrl&)> open_elsewhere;

    // A link or script asks for a new window: a page of the panel's own site opens in the
    // panel itself, another site's in the desktop's browser when the user asked for it.
    void TakeNewWindow(const QUrl& url, bool users) {
        if (OnOwnOrigin(url) && !IsLocal(url)) {
            load(url);
        } else if (users) {
            OpenElsewhere(url);
        }
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type,
                                 bool is_main_frame) override {
        if (IsLocal(url) && type != NavigationTypeTyped) {
            return false;
        }
        if (!is_main_frame || type == NavigationTypeTyped || OnOwnOrigin(url)) {
            return QWebEnginePage::acceptNavigationRequest(url, type, is_main_frame);
        }
        // Another site, in the desktop's browser, once per action of the user's.
        if (type == NavigationTypeLinkClicked && user_action_.isValid() &&
            !user_action_.hasExpired(kUserActionMs)) {
            user_action_.invalidate();
            OpenElsewhere(url);
        }
        return false;
    }

    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }

private:
    static bool IsLocal(const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        return scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
    }

    // Only web addresses go to the desktop's browser: any other scheme could start a program.
    void OpenElsewhere(const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            open_elsewhere) {
            open_elsewhere(url);
        }
    }

    QUrl origin_;
    QElapsedTimer user_action_;
};

PanelBrowser::PanelBrowser(QObject* parent, std::chrono::milliseconds hidden_load_limit)
    : QObject(parent),
      // A profile without a storage name is off the record: no cookies or cache on disk.
      profile_(new QWebEngineProfile(this)), page_(new Page(profile_, this)),
      open_elsewhere_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    load_limit_.setSingleShot(true);
    load_limit_.setInterval(hidden_load_limit);
    // A hidden page still loading at the limit has failed, as if its navigation had.
    connect(&load_limit_, &QTimer::timeout, this, [this] {
        if (view_ == nullptr) {
            OnLoadFinished(false);
        }
    });
    OwnPage()->open_elsewhere = [this](const QUrl& url) {
        if (open_elsewhere_) {
            open_elsewhere_(url);
        }
    };
    // No new window is ever made: what it would show goes where TakeNewWindow decides.
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                OwnPage()->TakeNewWindow(request.requestedUrl(), request.isUserInitiated());
            });
    // Downloads are never accepted: a download request left unanswered is cancelled.
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                    TimeLoad();
                    return;
                }
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                    info.errorCode() == kNavigationAborted) {
                    // Another navigation took this one's place; its own outcome will follow,
                    // within the limit its start set.
                    return;
                }
                if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                    info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
                    OnLoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
                }
            });
}

PanelBrowser::Page* PanelBrowser::OwnPage() const {
    return static_cast<Page*>(page_.data());
}

QWebEnginePage* PanelBrowser::WebPage() const {
    return page_;
}

PanelBrowser::~PanelBrowser() {
    // The view and the page go before the profile they use, the view before the window
    // that holds it. The page answers its pending scripts as it goes: they find no page.
    QWebEnginePage* page = page_;
    page_ = nullptr;
    delete view_;
    delete page;
    delete parent_window_;
}

QString PanelBrowser::Navigate(const QString& address) {
    if (QString wrong = CheckPanelAddress(address); !wrong.isEmpty()) {
        return wrong;
    }
    if (page_ == nullptr) {
        return QCoreApplication::translate("quillom::WebPanel", "网页面板已不存在");
    }
    OwnPage()->LoadOwn(QUrl(address, QUrl::StrictMode));
    TimeLoad();
    return {};
}

void PanelBrowser::TimeLoad() {
    // Once shown, the page is the user's to browse: a slow one is theirs to wait for or leave.
    // A navigation that takes the place of one still under way gets no time of its own, so
    // that a page that keeps moving on before it completes cannot hold the browser either.
    if (view_ == nullptr && page_ != nullptr && !load_limit_.isActive()) {
        load_limit_.start();
    }
}

void PanelBrowser::OnLoadFinished(bool ok) {
    load_limit_.stop();
    // Only top-level loads are reported; the check reads the top-level document in any case,
    // so a completion that came early could not show the panel either.
    if (ok) {
        RevealCheck();
        return;
    }
    emit RevealChecked(false);
    if (view_ == nullptr) {
        End();
    }
}

void PanelBrowser::End() {
    // Deleted from the event loop: the page is still inside its own signal here. The profile
    // goes once its page has gone, and with them the page's helper process.
    if (page_ == nullptr) {
        return;
    }
    load_limit_.stop();
    QWebEnginePage* page = page_;
    page_ = nullptr;
    QWebEngineProfile* profile = profile_;
    profile_ = nullptr;
    // Whatever the page still reports on its way out (the load it was in) is no news.
    disconnect(page, nullptr, this, nullptr);
    connect(page, &QObject::destroyed, profile, &QObject::deleteLater);
    connect(profile, &QObject::destroyed, this, &PanelBrowser::Ended);
    page->deleteLater();
}

void PanelBrowser::RevealCheck() {
    if (page_ == nullptr) {
        return;
    }
    const QPointer<PanelBrowser> self(this);
    page_->runJavaScript(QString::fromLatin1(kReadMarkerScript), QWebEngineScript::ApplicationWorld,
                         [self](const QVariant& result) {
                             if (self == nullptr) {
                                 return;
                             }
                             // Only a document of the page's own site can ask to be shown.
                             const bool own = self->page_ != nullptr &&
                                              self->OwnPage()->OnOwnOrigin(self->page_->url());
                             const bool agreed = own && result.typeId() == QMetaType::QString &&
                                                 result.toString() == QLatin1String(kRevealValue);
                             emit self->RevealChecked(agreed);
                         });
}

bool PanelBrowser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The view's inner widgets, where the input arrives, are watched as they come.
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        if (page_ != nullptr) {
            OwnPage()->UserActed();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PanelBrowser::Show(WId parent, QSize size) {
    if (page_ == nullptr) {
        return;
    }
    if (view_ == nullptr) {
        load_limit_.stop();
        view_ = new QWebEngineView();
        view_->setObjectName(QStringLiteral("WebB1"));
        view_->setAttribute(Qt::WA_DeleteOnClose, false);
        view_->setWindowFlag(Qt::FramelessWindowHint);
        view_->setPage(page_);
        // The user's clicks and key presses in the view: they let a link take the user to
        // another site, in the desktop's browser.
        view_->installEventFilter(this);
        for (QObject* child : view_->children()) {
            child->installEventFilter(this);
        }
        if (parent != 0) {
            // The view's window becomes a child of the main window's panel area: it moves and
            // hides with the main window, and the window manager never sees it.
            view_->winId();
            parent_window_ = QWindow::fromWinId(parent);
            view_->windowHandle()->setParent(parent_window_);
        }
        view_->setGeometry(0, 0, size.width(), size.height());
        view_->show();
        return;
    }
    view_->resize(size);
}

} // namespace quillom
