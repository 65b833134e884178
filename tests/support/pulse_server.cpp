/*
 * Brings up a private sound server, PipeWire's or PulseAudio's, and talks to it through pactl.
 * start() picks the kind from the installed programs, launches it with an environment that points
 * into the temporary folder, and polls until pactl gets an answer. Both kinds listen on the socket
 * of address() and offer a sink named "null", which setVolume() and channels() rely on.
 */
#include "support/pulse_server.h"

#include "support/child_services.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <iostream>

namespace tw::test {

// The folder has to exist before a server starts, since the sockets are created in it.
PulseServer::PulseServer() { QDir().mkpath(runtime()); }

PulseServer::~PulseServer() { stop(); }

namespace {
bool found(const char* program) { return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(); }

// Accepts a null or already ended process, so stop() can be called before a start and more than
// once. The QProcess object itself is kept.
void end(std::unique_ptr<QProcess>& process) {
    if (!process || process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(2000);
    }
}
} // namespace

bool PulseServer::onPipeWire() {
    return found("pipewire-pulse") && found("pipewire") && found("wireplumber") && found("dbus-daemon");
}

// pactl is required with either server: start() uses it to tell when the server answers.
bool PulseServer::installed() { return (onPipeWire() || found("pulseaudio")) && found("pactl"); }

QProcessEnvironment PulseServer::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir_.path() + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime());
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), dir_.path() + QStringLiteral("/state"));
    environment.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), runtime());
    // Otherwise the children would inherit the desktop's session bus and sound server.
    // startPipeWire() puts in the address of its own bus afterwards.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    return environment;
}

bool PulseServer::start() {
    // Makes a second start() a restart with new processes.
    stop();
    const bool up = (onPipeWire() ? startPipeWire() : startPulseAudio()) &&
                    waitFor([this] { return pactl({"info"}).has_value(); }, 15);
    if (!up) {
        std::cerr << "the sound server did not come up:\n";
        // Reading the output here works because launch() merges standard error into it. A null
        // entry was never launched or failed to start.
        for (auto* process : {&graph_, &session_, &process_})
            if (*process) std::cerr << (*process)->readAll().toStdString();
    }
    return up;
}

// CI runs as root, hence --system=no and --disallow-exit.
bool PulseServer::startPulseAudio() {
    // With -n the default script is not loaded, so the modules named here are the ones the server
    // starts with. module-null-sink calls its sink "null" when given no name.
    process_ = launch(QStringLiteral("pulseaudio"),
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--system=no", "--disallow-exit",
                       "--use-pid-file=no", "--log-target=stderr", "-L", "module-null-sink", "-L",
                       "module-native-protocol-unix auth-anonymous=1 socket=" + runtime() + "/native"},
                      environment());
    return process_ != nullptr;
}

std::unique_ptr<QProcess> PulseServer::launch(const QString& program, const QStringList& arguments,
                                               const QProcessEnvironment& environment) const {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    // Success means only that the program was started, not that it serves yet; callers poll for
    // that.
    if (!process->waitForStarted(5000)) return nullptr;
    return process;
}

// As a desktop runs it: the graph with its stock configuration, its session
// manager (which picks the default sink, and wants a session bus), then the
// pulse server on the socket of address(). The pulse server's stand-in sink
// for when there is none goes, so that a test can take the only sink away.
bool PulseServer::startPipeWire() {
    // Lies under the XDG_CONFIG_HOME that environment() sets, and must be written before
    // pipewire-pulse starts and reads it.
    const QString dropIns = dir_.path() + QStringLiteral("/config/pipewire/pipewire-pulse.conf.d");
    QDir().mkpath(dropIns);
    QFile address(dropIns + QStringLiteral("/address.conf"));
    if (!address.open(QIODevice::WriteOnly)) return false;
    address.write("pulse.properties = { server.address = [ \"" + (QStringLiteral("unix:") + runtime()).toUtf8() +
                  "/native\" ] }\n");
    address.close();

    QProcessEnvironment withBus = environment();
    // Not started through launch(), as merged channels could mix error text into the address read
    // below.
    bus_ = std::make_unique<QProcess>();
    bus_->setProcessEnvironment(withBus);
    // Starting no service: the session manager's wishes stay unanswered.
    const QString config = writeSessionBusConfig(dir_.path() + QStringLiteral("/bus"), {});
    bus_->start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address=1"});
    // The daemon prints its address once it listens, so a complete line is both the sign that it
    // is ready and the value the later processes need.
    if (!bus_->waitForStarted(5000) || !waitFor([this] { return bus_->canReadLine(); }, 15)) return false;
    withBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus_->readLine().trimmed()));

    graph_ = launch(QStringLiteral("pipewire"), {}, withBus);
    // The other two programs connect to this socket as clients, so it has to exist before they are
    // launched.
    if (!graph_ || !waitFor([this] { return QFile::exists(runtime() + QStringLiteral("/pipewire-0")); }, 15))
        return false;
    session_ = launch(QStringLiteral("wireplumber"), {}, withBus);
    process_ = launch(QStringLiteral("pipewire-pulse"), {}, withBus);
    if (!session_ || !process_ || !waitFor([this] { return pactl({"info"}).has_value(); }, 15)) return false;
    // The result is ignored, so a server without this module is accepted too.
    pactl({"unload-module", "module-always-sink"});
    // Loading the sink does not make it the default at once: the session manager does that a
    // little later. The newline in the text looked for keeps a name such as "null.2" from
    // matching.
    return pactl({"load-module", "module-null-sink", "sink_name=null"}).has_value() &&
           waitFor([this] { return pactl({"info"}).value_or(QString()).contains(QLatin1String("Default Sink: null\n")); },
                   15);
}

// Ends the processes in the reverse of their starting order, so that none loses a service it uses
// while it still runs.
void PulseServer::stop() {
    end(process_);
    end(session_);
    end(graph_);
    end(bus_);
}

std::optional<QString> PulseServer::pactl(const QStringList& arguments) const {
    QProcess run;
    run.start(QStringLiteral("pactl"), QStringList{"--server=" + address()} + arguments);
    // A pactl that cannot start, hangs for 5 seconds, crashes or exits with an error gives
    // nullopt.
    if (!run.waitForFinished(5000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(run.readAllStandardOutput());
}

void PulseServer::setVolume(const QStringList& channels) {
    // A failed assertion leaves only this function; the calling test goes on unless it checks for
    // a fatal failure.
    ASSERT_TRUE(pactl(QStringList{"set-sink-volume", "null"} + channels));
}

QString PulseServer::channels() const {
    const QString text = pactl({"get-sink-volume", "null"}).value_or(QString());
    QStringList raw;
    // "Volume: front-left: 36864 / 56% / …, front-right: 36864 / 56% / …" splits at the comma into
    // two parts; in each, the text after the last colon and before the first slash is 36864,
    // giving "36864 36864". When pactl fails, the result is empty.
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList words = part.section(QLatin1Char(':'), -1).split(QLatin1Char('/'));
        if (!words.isEmpty()) raw << words.first().trimmed();
    }
    return raw.join(QLatin1Char(' '));
}

} // namespace tw::test
