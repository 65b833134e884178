#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace tw {

// The one place every end of the app that it can see goes through: a
// termination signal, the X server's connection breaking (Qt then exits at
// once), the session bus going away, a normal quit. The first end logs why
// the app ends and runs `flushPendingWrites`, so what the user was about to
// store reaches the disk however the app ends; later ends do nothing more.
class AppEnding final : public QObject {
    Q_OBJECT
public:
    explicit AppEnding(std::function<void()> flushPendingWrites);
    ~AppEnding() override;

    // Starts listening for the ends that come from outside: the X server
    // (through Qt's report of the broken connection) and the session bus.
    void watch();
    // Logs "ending: <reason>" and flushes, once.
    void end(const QString& reason);
    // A command-line mode ends by itself when done: its end is flushed but
    // not logged, so the user's log does not fill with its quits.
    void keepQuiet() { quiet_ = true; }

    // Said when the connection to the X server broke, before Qt exits.
    static bool isLostDisplayMessage(const QString& message);

private slots:
    void sessionBusDisconnected();

private:
    std::function<void()> flush_;
    bool ended_ = false;
    bool quiet_ = false;
};

} // namespace tw
