/*
 * Keeps one non-blocking socket to the compositor and turns its replies into a list of rectangles.
 * Once connected, it subscribes to events and then asks for the workspaces. Socket notifiers drive
 * the rest: readMessages cuts the byte stream into frames, an event leads to ask, and a workspace
 * reply replaces areas_ and may emit changed. Outgoing frames collect in outgoing_ until flush can
 * write them. Errors and the end of the stream lead to drop, after which nothing connects again.
 */
#include "platform/qt/compositor_work_areas.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// Copied out because the field may lie at an unaligned address: the length starts at byte 6 of a
// frame.
quint32 readNative(const char* at) {
    quint32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

// A plain socket rather than QLocalSocket: QtNetwork would be loaded at
// start for this alone.
CompositorWorkAreas::CompositorWorkAreas(const QString& socket, QObject* parent) : QObject(parent) {
    if (socket.isEmpty()) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    // A path that exactly fills sun_path is refused too, so the zeroed structure always leaves a
    // terminating null after the copied bytes.
    if (path.size() >= qsizetype(sizeof address.sun_path)) return;
    std::memcpy(address.sun_path, path.constData(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        connected();
    } else if (errno == EINPROGRESS) {
        // The outcome is not known yet. The socket turns writable once it is, and flush then reads
        // the result.
        connecting_ = true;
        writer_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
        connect(writer_.get(), &QSocketNotifier::activated, this, &CompositorWorkAreas::flush);
    } else {
        ::close(fd_);
        fd_ = -1;
    }
}

CompositorWorkAreas::~CompositorWorkAreas() {
    reader_.reset();
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);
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
        // Missing or non-numeric fields read as 0, so a workspace without a usable rect is left
        // out here.
        if (rect.width() > 0 && rect.height() > 0) rects.push_back(rect);
    }
    return rects;
}

// Frames are queued whole, so a partly sent one is finished before the next begins. A subscribe
// payload of 22 bytes goes out as 6 + 4 + 4 + 22 = 36 bytes.
void CompositorWorkAreas::send(quint32 type, const QByteArray& payload) {
    QByteArray message(magic, magicSize);
    const quint32 header[2] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    outgoing_.append(message);
    if (!connecting_) flush();
}

void CompositorWorkAreas::connected() {
    reader_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(reader_.get(), &QSocketNotifier::activated, this, &CompositorWorkAreas::readMessages);
    send(subscribe, QByteArrayLiteral(R"(["workspace","window"])"));
    ask();
}

// Has two roles: while connecting_ is set it settles the connection, otherwise it writes as much
// of outgoing_ as the socket takes.
void CompositorWorkAreas::flush() {
    if (connecting_) {
        int error = 0;
        socklen_t size = sizeof error;
        // Becoming writable does not mean success; SO_ERROR tells whether the connection was made.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return drop();
        // Cleared before connected(), whose send calls would otherwise only queue their frames.
        connecting_ = false;
        connected();
        return;
    }
    while (!outgoing_.isEmpty()) {
        const ssize_t sent = ::send(fd_, outgoing_.constData(), size_t(outgoing_.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            outgoing_.remove(0, sent);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            return drop();
        }
    }
    // Waits for room only while something is left to send.
    if (outgoing_.isEmpty()) {
        writer_.reset();
    } else if (!writer_) {
        writer_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
        connect(writer_.get(), &QSocketNotifier::activated, this, &CompositorWorkAreas::flush);
    }
}

// May run more than once: fd_ is -1 after the first time, and changed fires only if there were
// areas to lose. They are cleared before the signal, so listeners already see none. answered_
// stays as it was.
void CompositorWorkAreas::drop() {
    reader_.reset();
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connecting_ = false;
    outgoing_.clear();
    buffer_.clear();
    if (areas_.empty()) return;
    areas_.clear();
    emit changed();
}

void CompositorWorkAreas::ask() {
    // One question at a time; events during it ask once more after it.
    if (asking_) {
        // A flag rather than a count: three events during one question lead to a single further
        // question, since its reply covers them all.
        askAgain_ = true;
        return;
    }
    asking_ = true;
    send(getWorkspaces, {});
}

// Reads until the socket has no more for now, then handles every complete frame and leaves a
// partial one in buffer_ for the next call.
void CompositorWorkAreas::readMessages() {
    bool ended = false;
    for (;;) {
        char chunk[16384];
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got > 0) {
            buffer_.append(chunk, got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
    }
    // What came before the end still counts.
    while (buffer_.size() >= headerSize) {
        // Not the protocol we speak: say nothing rather than guess.
        if (std::memcmp(buffer_.constData(), magic, magicSize) != 0) return drop();
        const quint32 length = readNative(buffer_.constData() + magicSize);
        const quint32 type = readNative(buffer_.constData() + magicSize + 4);
        // Checked before the sum below, which therefore cannot overflow.
        if (length > largestMessage) return drop();
        // With a length of 100 the frame needs 114 bytes; at 113 it waits for more.
        if (quint32(buffer_.size()) < headerSize + length) break;
        const QByteArray payload = buffer_.mid(headerSize, int(length));
        buffer_.remove(0, headerSize + int(length));
        if (type & eventBit) {
            ask();
            continue;
        }
        // The answer to subscribe lands here and is skipped.
        if (type != getWorkspaces) continue;
        asking_ = false;
        std::vector<QRect> areas = visibleWorkspaceRects(payload);
        // The first reply is announced even when it lists nothing, because it then equals the
        // empty areas_ and listeners would not learn that hasAnswered() has turned true.
        const bool first = !answered_;
        answered_ = true;
        if (areas != areas_ || first) {
            areas_ = std::move(areas);
            emit changed();
        }
        if (askAgain_) {
            askAgain_ = false;
            ask();
        }
    }
    if (ended) drop();
}

} // namespace tw
