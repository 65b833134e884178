#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace tw::test {

// A sound server of the test's own speaking the PulseAudio protocol, with one
// null sink, its socket and state in a temporary folder. It runs on what the
// system has: PipeWire with its pulse server where that is installed (as on a
// GNOME desktop, where PulseAudio conflicts with it), PulseAudio otherwise.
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
    static bool onPipeWire();
    QString runtime() const { return dir_.path() + QStringLiteral("/runtime"); }
    QProcessEnvironment environment() const;
    std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments,
                                     const QProcessEnvironment& environment) const;
    bool startPulseAudio();
    bool startPipeWire();
    QTemporaryDir dir_;
    // With PipeWire: a session bus for its session manager, the graph and
    // the session manager, under the pulse server (process_).
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> graph_;
    std::unique_ptr<QProcess> session_;
    std::unique_ptr<QProcess> process_;
};

} // namespace tw::test
