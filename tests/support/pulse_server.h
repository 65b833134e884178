#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace tw::test {

// A PulseAudio server of the test's own with one null sink, its socket and
// state in a temporary folder. CI runs as root, hence --system=no and
// --disallow-exit.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();

    static bool installed();
    // For PULSE_SERVER or libpulse's server argument.
    QString address() const { return QStringLiteral("unix:") + runtime() + QStringLiteral("/native"); }

    bool start();
    void stop();

    // pactl's output, or none when it failed.
    std::optional<QString> pactl(const QStringList& arguments) const;
    void setVolume(const QStringList& channels);
    // The null sink's raw channel volumes, for example "36864 36864".
    QString channels() const;

private:
    QString runtime() const { return dir_.path() + QStringLiteral("/runtime"); }
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
};

} // namespace tw::test
