#pragma once

#include "support/child_services.h"
#include "support/mpv_player.h"
#include "support/real_binary_session.h"
#include "support/x11_input.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace tw::test {

// The real binary on a virtual screen of its own, with a real player
// playing on its session bus and an X client to drive the pointer.
class RealBinaryWithMusic : public RealBinarySession {
protected:
    explicit RealBinaryWithMusic(const QString& screen) : RealBinarySession(&x), x(screen) {}

    void SetUp() override {
        RealBinarySession::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(writeSilence(files.filePath("silence.wav"), 600));
        player = std::make_unique<MpvPlayer>(bus.address(), files.filePath("mpv.socket"),
                                             QStringList{files.filePath("silence.wav")});
        ASSERT_TRUE(player->isReady());
        pointer = std::make_unique<X11TestClient>(x.display());
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(2000);
        }
    }

    // Starts the app as a later launch (the first one's greeting would hold
    // the notch open), with `env` added to the session's environment and
    // `stored` (members of the settings file's object) among its settings.
    void launchAfterOnboarding(const QProcessEnvironment& env = {}, const QByteArray& stored = {}) {
        QDir().mkpath(home.config() + "/tarnwick");
        QFile defaults(home.config() + "/tarnwick/defaults.json");
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"hasCompletedOnboarding": true)" + (stored.isEmpty() ? QByteArray() : ", " + stored) + "}");
        defaults.close();
        QProcessEnvironment all = environment;
        for (const QString& key : env.keys()) all.insert(key, env.value(key));
        app.setProcessEnvironment(all);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(binary);
    }

    VirtualXServer x;
    QTemporaryDir files;
    std::unique_ptr<MpvPlayer> player;
    std::unique_ptr<X11TestClient> pointer;
    QProcess app;
};

} // namespace tw::test
