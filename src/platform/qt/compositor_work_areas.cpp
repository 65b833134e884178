#include "platform/qt/compositor_work_areas.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <cstring>

namespace tw {

namespace {

// The i3 IPC frame: the magic, then the payload's length and the message
// type, both in the host's byte order.
constexpr char magic[] = "i3-ipc";
constexpr int magicSize = 6;
constexpr int headerSize = magicSize + 8;
constexpr quint32 getWorkspaces = 1, subscribe = 2;
constexpr quint32 eventBit = 0x80000000u;
// A workspace list is a few kilobytes; anything far past that is no reply of theirs.
constexpr quint32 largestMessage = 16u << 20;

quint32 readNative(const char* at) {
    quint32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

CompositorWorkAreas::CompositorWorkAreas(const QString& socket, QObject* parent)
    : QObject(parent), socket_(std::make_unique<QLocalSocket>()) {
    if (socket.isEmpty()) return;
    connect(socket_.get(), &QLocalSocket::readyRead, this, &CompositorWorkAreas::readMessages);
    connect(socket_.get(), &QLocalSocket::connected, this, [this] {
        send(subscribe, QByteArrayLiteral(R"(["workspace","window"])"));
        ask();
    });
    connect(socket_.get(), &QLocalSocket::disconnected, this, [this] {
        // The compositor went: what it said no longer holds.
        if (areas_.empty()) return;
        areas_.clear();
        emit changed();
    });
    socket_->connectToServer(socket);
}

CompositorWorkAreas::~CompositorWorkAreas() {
    socket_->disconnect(this);
    socket_->abort();
}

QString CompositorWorkAreas::socketFromEnvironment() {
    const QString sway = qEnvironmentVariable("SWAYSOCK");
    return sway.isEmpty() ? qEnvironmentVariable("I3SOCK") : sway;
}

std::vector<QRect> CompositorWorkAreas::visibleWorkspaceRects(const QByteArray& json) {
    std::vector<QRect> rects;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    for (const QJsonValue& value : document.array()) {
        const QJsonObject workspace = value.toObject();
        if (!workspace.value(QStringLiteral("visible")).toBool()) continue;
        const QJsonObject r = workspace.value(QStringLiteral("rect")).toObject();
        const QRect rect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                         r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
        if (rect.width() > 0 && rect.height() > 0) rects.push_back(rect);
    }
    return rects;
}

void CompositorWorkAreas::send(quint32 type, const QByteArray& payload) {
    QByteArray message(magic, magicSize);
    const quint32 header[2] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    socket_->write(message);
}

void CompositorWorkAreas::ask() {
    // One question at a time; events during it ask once more after it.
    if (asking_) {
        askAgain_ = true;
        return;
    }
    asking_ = true;
    send(getWorkspaces, {});
}

void CompositorWorkAreas::readMessages() {
    buffer_.append(socket_->readAll());
    while (buffer_.size() >= headerSize) {
        if (std::memcmp(buffer_.constData(), magic, magicSize) != 0) {
            // Not the protocol we speak: say nothing rather than guess.
            socket_->abort();
            buffer_.clear();
            return;
        }
        const quint32 length = readNative(buffer_.constData() + magicSize);
        const quint32 type = readNative(buffer_.constData() + magicSize + 4);
        if (length > largestMessage) {
            socket_->abort();
            buffer_.clear();
            return;
        }
        if (quint32(buffer_.size()) < headerSize + length) return;
        const QByteArray payload = buffer_.mid(headerSize, int(length));
        buffer_.remove(0, headerSize + int(length));
        if (type & eventBit) {
            ask();
            continue;
        }
        if (type != getWorkspaces) continue;
        asking_ = false;
        std::vector<QRect> areas = visibleWorkspaceRects(payload);
        const bool first = !answered_;
        answered_ = true;
        if (askAgain_) {
            askAgain_ = false;
            ask();
        }
        if (areas == areas_ && !first) continue;
        areas_ = std::move(areas);
        emit changed();
    }
}

} // namespace tw
