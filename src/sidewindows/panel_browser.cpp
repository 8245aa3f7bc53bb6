// The browser of the web side panel: the page that no view shows, the marker check, the rules
// that keep the page inside the panel, and the view that shows it once asked to.
#include "sidewindows/panel_browser.h"

#include <QUrl>
#include <QVariant>
#include <QWebEngineLoadingInfo>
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

// The panel's page: links that would open a new window open in the panel itself, and the
// page cannot navigate the panel to local files or the program's own resources; only the
// program's own navigation (Navigate) may. Chromium refuses such navigations from web pages
// already; the rule is stated here so that it does not rest on the engine's defaults.
class PanelPage final : public QWebEnginePage {
public:
    PanelPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type,
                                 bool is_main_frame) override {
        const QString scheme = url.scheme().toLower();
        const bool local = scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
        if (local && type != NavigationTypeTyped) {
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, is_main_frame);
    }
};

} // namespace

PanelBrowser::PanelBrowser(QObject* parent)
    : QObject(parent),
      // A profile without a storage name is off the record: no cookies or cache on disk.
      profile_(new QWebEngineProfile(this)), page_(new PanelPage(profile_, this)) {
    // Downloads are never accepted: a download request left unanswered is cancelled.
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                    info.errorCode() == kNavigationAborted) {
                    // Another navigation took this one's place; its own outcome will follow.
                    return;
                }
                if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                    info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
                    OnLoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
                }
            });
}

PanelBrowser::~PanelBrowser() {
    // The view and the page go before the profile they use, the view before the window
    // that holds it.
    delete view_;
    delete page_;
    delete parent_window_;
}

QString PanelBrowser::Navigate(const QString& address) {
    if (QString wrong = CheckPanelAddress(address); !wrong.isEmpty()) {
        return wrong;
    }
    if (page_ == nullptr) {
        return QString::fromUtf8("网页面板已不存在");
    }
    page_->load(QUrl(address, QUrl::StrictMode));
    return {};
}

void PanelBrowser::OnLoadFinished(bool ok) {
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
    QWebEnginePage* page = page_;
    page_ = nullptr;
    QWebEngineProfile* profile = profile_;
    profile_ = nullptr;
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
                             const bool agreed = result.typeId() == QMetaType::QString &&
                                                 result.toString() == QLatin1String(kRevealValue);
                             emit self->RevealChecked(agreed);
                         });
}

void PanelBrowser::Show(WId parent, QSize size) {
    if (page_ == nullptr) {
        return;
    }
    if (view_ == nullptr) {
        view_ = new QWebEngineView();
        view_->setObjectName(QStringLiteral("WebB1"));
        view_->setAttribute(Qt::WA_DeleteOnClose, false);
        view_->setWindowFlag(Qt::FramelessWindowHint);
        view_->setPage(page_);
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
