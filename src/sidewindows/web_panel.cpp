// The web side panel: a browser at the main window's right edge that shows the maker's page,
// and widens the window to show itself only when that page asks for it.
#include "web_panel.h"

#include <exception>
#include <utility>

#if defined(__linux__)
#include <unistd.h>
#endif

#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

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

// The panel's page: links that would open a new window open in the panel itself, and the
// page cannot navigate the panel to local files or the program's own resources; only the
// program's own navigation (Navigate) may. Chromium refuses such navigations from web pages
// already; the rule is stated here so that it does not rest on the engine's defaults.
class PanelPage final : public QWebEnginePage {
public:
    explicit PanelPage(QObject* parent) : QWebEnginePage(parent) {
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

QString WebEngineCannotStart() {
#if defined(__linux__)
    const bool sandbox_off =
        qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 ||
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
    if (geteuid() == 0 && !sandbox_off) {
        return QString::fromUtf8("网页面板未启动：浏览器组件不能以 root 身份在沙盒中运行");
    }
#endif
    return {};
}

WebPanel::WebPanel(QWidget* main_window, SetOuterWidth set_outer_width)
    : QObject(main_window), main_window_(main_window), set_outer_width_(std::move(set_outer_width)),
      web_b1_(new QWebEngineView(main_window)) {
    web_b1_->setObjectName(QStringLiteral("WebB1"));
    web_b1_->setPage(new PanelPage(web_b1_));
    web_b1_->setGeometry(736, 5, 265, 553);
    web_b1_->hide();
    // loadFinished comes for the top-level page only; the check reads the top-level document
    // in any case, so a completion that came early could not show the panel either.
    connect(web_b1_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok) {
            RevealCheck();
        } else {
            emit RevealChecked(false);
        }
    });
}

QString WebPanel::Navigate(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        return QString::fromUtf8("网页地址无效（%1）：%2").arg(address, url.errorString());
    }
    if (url.isRelative()) {
        return QString::fromUtf8("网页地址不完整（%1）：缺少协议").arg(address);
    }
    if (web_b1_ == nullptr) {
        return QString::fromUtf8("网页面板已不存在");
    }
    web_b1_->load(url);
    return {};
}

void WebPanel::RevealCheck() {
    if (web_b1_ == nullptr) {
        return;
    }
    const QPointer<WebPanel> self(this);
    web_b1_->page()->runJavaScript(
        QString::fromLatin1(kReadMarkerScript), QWebEngineScript::ApplicationWorld,
        [self](const QVariant& result) {
            if (self == nullptr) {
                return;
            }
            const bool agreed = result.typeId() == QMetaType::QString &&
                                result.toString() == QLatin1String(kRevealValue);
            if (agreed) {
                self->Reveal();
            }
            emit self->RevealChecked(agreed);
        });
}

void WebPanel::Reveal() {
    // Three independent steps: one that fails is skipped and the others still run.
    if (set_outer_width_) {
        try {
            set_outer_width_(kWidenedWidthTwips);
        } catch (const std::exception&) {
            // The window keeps its width; the panel is still sized and shown.
        }
    }
    if (web_b1_ == nullptr) {
        return;
    }
    const int width = main_window_->width() - web_b1_->x() - 3;
    if (width > 0) {
        web_b1_->resize(width, web_b1_->height());
    }
    web_b1_->show();
}

} // namespace quillom
