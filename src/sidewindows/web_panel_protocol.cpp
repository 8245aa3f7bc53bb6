// What the main window and the panel's browser process agree on: the addresses the panel loads.
#include "sidewindows/web_panel_protocol.h"

#include <QUrl>

namespace quillom {

QString CheckPanelAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        return QString::fromUtf8("网页地址无效（%1）：%2").arg(address, url.errorString());
    }
    if (url.isRelative()) {
        return QString::fromUtf8("网页地址不完整（%1）：缺少协议").arg(address);
    }
    return {};
}

} // namespace quillom
