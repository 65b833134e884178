#include "support/pulse_server.h"

#include "support/child_services.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <iostream>

namespace tw::test {

PulseServer::PulseServer() { QDir().mkpath(runtime()); }

PulseServer::~PulseServer() { stop(); }

bool PulseServer::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
}

bool PulseServer::start() {
    stop();
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir_.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime());
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), dir_.path() + QStringLiteral("/state"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QStringLiteral("pulseaudio"),
                    {"-n", "--daemonize=no", "--exit-idle-time=-1", "--system=no", "--disallow-exit",
                     "--use-pid-file=no", "--log-target=stderr", "-L", "module-null-sink", "-L",
                     "module-native-protocol-unix auth-anonymous=1 socket=" + runtime() + "/native"});
    if (!process_->waitForStarted(5000)) return false;
    const bool up = waitFor([this] { return pactl({"info"}).has_value(); }, 15);
    if (!up) std::cerr << "pulseaudio did not come up:\n" << process_->readAll().toStdString();
    return up;
}

void PulseServer::stop() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

std::optional<QString> PulseServer::pactl(const QStringList& arguments) const {
    QProcess run;
    run.start(QStringLiteral("pactl"), QStringList{"--server=" + address()} + arguments);
    if (!run.waitForFinished(5000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(run.readAllStandardOutput());
}

void PulseServer::setVolume(const QStringList& channels) {
    ASSERT_TRUE(pactl(QStringList{"set-sink-volume", "null"} + channels));
}

QString PulseServer::channels() const {
    const QString text = pactl({"get-sink-volume", "null"}).value_or(QString());
    QStringList raw;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList words = part.section(QLatin1Char(':'), -1).split(QLatin1Char('/'));
        if (!words.isEmpty()) raw << words.first().trimmed();
    }
    return raw.join(QLatin1Char(' '));
}

} // namespace tw::test
