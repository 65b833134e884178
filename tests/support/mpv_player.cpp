/*
 * Makes a silent WAV file and drives a real mpv over two channels: the JSON IPC socket for
 * commands, and D-Bus for what the MPRIS plugin reports. The constructor only launches the
 * process; isReady() connects the socket and waits for the bus name, so it has to succeed before
 * command() or mprisProperty() is used. The destructor drops the socket, ends mpv and then gives
 * up the bus connection.
 */
#include "support/mpv_player.h"

#include "support/child_services.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <cstdio>

namespace tw::test {

bool writeSilence(const QString& path, int seconds) {
    constexpr quint32 rate = 8000;
    // 600 seconds give 4,800,000 samples, thus 9,600,000 bytes of data at two bytes each.
    // `seconds` must not be negative, as it is cast to an unsigned type.
    const quint32 samples = rate * static_cast<quint32>(seconds);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk with its header, 8
    // of the data chunk's header, then the samples.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // PCM, one channel, 16 bits a sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    file.write(QByteArray(static_cast<qsizetype>(samples) * 2, '\0'));
    return file.error() == QFile::NoError;
}

QString MpvPlayer::mprisPlugin() {
    // Debian keeps it under /usr/lib/mpv-mpris and links it into mpv's
    // system script folder; other layouts use a multiarch or share folder.
    QStringList candidates = {QStringLiteral("/etc/mpv/scripts/mpris.so"), QStringLiteral("/usr/lib/mpv-mpris/mpris.so"),
                              QStringLiteral("/usr/local/lib/mpv-mpris/mpris.so"),
                              QStringLiteral("/usr/share/mpv/scripts/mpris.so"),
                              QStringLiteral("/usr/local/share/mpv/scripts/mpris.so")};
    for (const QString& lib : {QStringLiteral("/usr/lib"), QStringLiteral("/usr/lib64"), QStringLiteral("/usr/local/lib")}) {
        for (const QFileInfo& dir : QDir(lib).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            candidates << dir.filePath() + QStringLiteral("/mpv/scripts/mpris.so");
    }
    // The first file found wins. Links are resolved, so Debian's link and the file it leads to
    // give the same path.
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).canonicalFilePath();
    return {};
}

MpvPlayer::MpvPlayer(const QString& busAddress, const QString& socketPath, const QStringList& files)
    : socketPath_(socketPath), probe_(QDBusConnection::connectToBus(busAddress, QStringLiteral("mpv-probe"))) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // --no-config leaves out the system script folder too, so the plugin is named.
    QStringList arguments = {QStringLiteral("--no-config"),
                             QStringLiteral("--ao=null"),
                             QStringLiteral("--vo=null"),
                             QStringLiteral("--idle=yes"),
                             QStringLiteral("--msg-level=all=warn"),
                             QStringLiteral("--script=") + mprisPlugin(),
                             QStringLiteral("--input-ipc-server=") + socketPath,
                             QStringLiteral("--")};
    process_.start(QStringLiteral("mpv"), arguments + files);
}

MpvPlayer::~MpvPlayer() {
    socket_.abort();
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // mpv gets 5 seconds to end by itself before it is killed.
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    // Connections are reference-counted: disconnectFromBus() closes this one only once no
    // QDBusConnection object refers to it, so the member has to let go first.
    probe_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("mpv-probe"));
}

bool MpvPlayer::isReady() {
    if (!process_.waitForStarted(10000)) {
        std::fprintf(stderr, "mpv did not start: %s\n", qPrintable(process_.errorString()));
        return false;
    }
    const bool connected = waitFor(
        [&] {
            // An mpv that has exited will not open its socket, so this ends the wait early; the
            // check after the wait tells that case from a connection.
            if (process_.state() == QProcess::NotRunning) return true;
            // mpv creates the socket some time after its launch, so a failed attempt is repeated
            // on a later poll.
            if (socket_.state() == QLocalSocket::UnconnectedState) socket_.connectToServer(socketPath_);
            return socket_.state() == QLocalSocket::ConnectedState;
        },
        30);
    if (!connected || socket_.state() != QLocalSocket::ConnectedState) {
        std::fprintf(stderr, "mpv's IPC socket did not answer\n");
        return false;
    }
    if (!waitFor([&] { return probe_.interface()->isServiceRegistered(busName).value(); }, 30)) {
        std::fprintf(stderr, "mpv's MPRIS plugin (%s) did not appear on the bus\n", qPrintable(mprisPlugin()));
        return false;
    }
    return true;
}

// Ids rise from 1, so a late answer to a request given up after 15 seconds, say id 3, is not taken
// for the answer to id 4. A success without "data" gives an optional holding an undefined value,
// which is distinct from nullopt.
std::optional<QJsonValue> MpvPlayer::command(const QJsonArray& arguments) {
    const int id = ++requests_;
    const QJsonObject request{{QStringLiteral("command"), arguments}, {QStringLiteral("request_id"), id}};
    socket_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    socket_.flush();
    std::optional<QJsonObject> answer;
    waitFor(
        [&] {
            // Events come on the same socket; only the answer carries our id.
            while (!answer && socket_.canReadLine()) {
                // A line that has arrived only in part stays buffered for a later poll. One
                // without a request_id counts as -1, an id no request has.
                const QJsonObject line = QJsonDocument::fromJson(socket_.readLine()).object();
                if (line.value(QStringLiteral("request_id")).toInt(-1) == id) answer = line;
            }
            return answer.has_value() || socket_.state() != QLocalSocket::ConnectedState;
        },
        15);
    if (!answer || answer->value(QStringLiteral("error")).toString() != QLatin1String("success")) return std::nullopt;
    return answer->value(QStringLiteral("data"));
}

QVariant MpvPlayer::mprisProperty(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(busName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << name;
    const QDBusMessage reply = probe_.call(get, QDBus::Block, 10000);
    // An error reply, or none within 10 seconds, gives an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

} // namespace tw::test
