/*
 * Collects the bytes of each local connection up to the blank line that ends the request headers,
 * then records the target and sends the answer set by the test. The work is done in slots, so the
 * thread's event loop has to run. A connection is closed after its answer, and a held one is left
 * open.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tw::test {

// An HTTP server on 127.0.0.1 that records each request target and answers
// every request the same way until told otherwise. `hold` answers nothing,
// for a reply that never comes.
class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer() {
        // Port 0 lets the system pick a free port, which base() reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

    void reply(int status, QByteArray body) {
        status_ = status;
        body_ = std::move(body);
        hold_ = false;
    }
    void hold() { hold_ = true; }

    // Request targets ("/path?query"), in arrival order.
    QStringList targets;

private:
    void read(QTcpSocket* socket) {
        // A request can arrive in pieces, so each socket keeps its own buffer between calls.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        // "GET /a?b=1 HTTP/1.1" splits into three parts, of which the second is the target.
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // This ends the life of `buffer`, so the request line is copied out before it.
        buffers_.remove(socket);
        if (requestLine.size() >= 2) targets << QString::fromLatin1(requestLine[1]);
        if (hold_) return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status_) + " Whatever\r\n"
                              "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(body_.size()) + "\r\n\r\n" + body_;
        socket->write(response);
        // Qt closes the socket only after the written bytes have gone out.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    int status_ = 200;
    QByteArray body_;
    bool hold_ = false;
};

} // namespace tw::test
