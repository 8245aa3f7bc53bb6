// SPDX-License-Identifier: GPL-3.0-or-later
// A tiny HTTP server on 127.0.0.1 for the web panel's tests: serves pages from memory, can
// hold a page back until the test releases it, and records what was asked for.
#pragma once

#include <map>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace quillom::test {

class LoopbackServer final : public QObject {
public:
    LoopbackServer();
    ~LoopbackServer() override;

    // Listens on a free loopback port; false when it cannot.
    bool Start();
    // http://127.0.0.1:PORT + path
    QString Url(const QString& path) const;

    // Serves `body` as UTF-8 HTML at `path`.
    void Serve(const QString& path, const QByteArray& body);
    // Requests for `path` wait, unanswered, until Release(path).
    void Hold(const QString& path);
    void Release(const QString& path);

    // Paths asked for so far, in order, and whether a request for `path` is waiting.
    QStringList Requested() const { return requested_; }
    bool IsWaiting(const QString& path) const;

private:
    void OnConnection();
    void OnReadable(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QString& path);

    QTcpServer server_;
    std::map<QString, QByteArray> pages_;
    std::map<QString, bool> held_;
    std::vector<std::pair<QPointer<QTcpSocket>, QString>> waiting_;
    QStringList requested_;
};

} // namespace quillom::test
