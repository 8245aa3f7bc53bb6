// SPDX-License-Identifier: GPL-3.0-or-later
// A tiny HTTP server on 127.0.0.1 for the web panel's tests: serves pages from memory, can
// hold a page back until the test releases it, and records what was asked for.
#include "loopback_server.h"

#include <QHostAddress>

namespace quillom::test {

// Answers one request per connection, driven by Qt's signals, so the event loop must run.
// OnConnection hooks up each socket and OnReadable gathers its request; Answer then replies from
// pages_, or the socket joins waiting_ until Release. Pages are looked up when the answer is
// written, so Serve can still set the body of a held page.
LoopbackServer::LoopbackServer() {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackServer::OnConnection);
}

LoopbackServer::~LoopbackServer() {
    server_.close();
    for (auto& [socket, path] : waiting_) {
        if (socket != nullptr) {
            socket->abort();
        }
    }
}

bool LoopbackServer::Start() {
    // Port 0 lets the system pick a free one, so Url gives a usable address only after this.
    return server_.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LoopbackServer::Serve(const QString& path, const QByteArray& body) {
    pages_[path] = body;
}

void LoopbackServer::Hold(const QString& path) {
    held_[path] = true;
}

void LoopbackServer::Release(const QString& path) {
    // Cleared first, so that requests arriving from now on are answered directly.
    held_[path] = false;
    std::vector<std::pair<QPointer<QTcpSocket>, QString>> still_waiting;
    for (auto& [socket, waiting_path] : waiting_) {
        if (waiting_path == path) {
            // The QPointer is null when the client hung up while waiting and its socket was
            // deleted.
            if (socket != nullptr) {
                Answer(socket, path);
            }
        } else {
            still_waiting.emplace_back(socket, waiting_path);
        }
    }
    waiting_ = std::move(still_waiting);
}

bool LoopbackServer::IsWaiting(const QString& path) const {
    for (const auto& [socket, waiting_path] : waiting_) {
        if (waiting_path == path && socket != nullptr) {
            return true;
        }
    }
    return false;
}

void LoopbackServer::OnConnection() {
    // Several connections may be pending at one signal, so all are taken.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackServer::OnReadable(QTcpSocket* socket) {
    // One request per connection (every answer closes it); the request line is all we need.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // A request can arrive in pieces; the socket carries what came so far until the blank line
    // ends the headers.
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n")) {
        return;
    }
    const QList<QByteArray> first_line = request.left(request.indexOf("\r\n")).split(' ');
    QString path = first_line.size() >= 2 ? QString::fromLatin1(first_line[1]) : QString();
    // "GET /a?x=1 HTTP/1.1" is recorded and looked up as "/a".
    path = path.section(QLatin1Char('?'), 0, 0);
    requested_.append(path);
    if (held_[path]) {
        waiting_.emplace_back(socket, path);
        return;
    }
    Answer(socket, path);
}

void LoopbackServer::Answer(QTcpSocket* socket, const QString& path) {
    const auto page = pages_.find(path);
    const bool found = page != pages_.end();
    const QByteArray body = found ? page->second : QByteArray("not here");
    QByteArray head = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "Connection: close\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    // This closes only after the pending bytes are written, so the whole answer goes out.
    socket->disconnectFromHost();
}

} // namespace quillom::test
