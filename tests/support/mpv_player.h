#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace tw::test {

// Writes `seconds` of silence as an 8 kHz mono WAV file.
bool writeSilence(const QString& path, int seconds);

// A real mpv playing files on the test's bus: no sound, no window, no user
// configuration, with the MPRIS plugin the system installed, driven over
// its JSON IPC socket.
class MpvPlayer {
public:
    MpvPlayer(const QString& busAddress, const QString& socketPath, const QStringList& files);
    ~MpvPlayer();

    // Where the MPRIS plugin for mpv is installed; empty when it is not.
    static QString mprisPlugin();

    // True once its IPC socket answers and its MPRIS name is on the bus;
    // false (after saying why on standard error) when that does not happen.
    bool isReady();

    // Runs one IPC command ({"playlist-next"}, {"set_property", "pause", true}, …)
    // and returns its "data"; nothing when mpv reports an error or does not answer.
    std::optional<QJsonValue> command(const QJsonArray& arguments);

    // A property of its MPRIS player as it reports it on the bus.
    QVariant mprisProperty(const QString& name);

    static inline const QString busName = QStringLiteral("org.mpris.MediaPlayer2.mpv");

private:
    QProcess process_;
    QLocalSocket socket_;
    QString socketPath_;
    QDBusConnection probe_;
    int requests_ = 0;
};

} // namespace tw::test
