#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tw {

// The application object as the life cycle sees it: who we are on disk, how
// to start another process, and the ways the process ends.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual QString executablePath() const = 0;
    // Starts `program` with `arguments` as argv (no shell), not waited for.
    // False with `error` set when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments, QString* error) = 0;
    // Normal termination: the event loop ends and the process exits with 0.
    virtual void quit() = 0;
    // Ends the event loop with `status`; output and the log are flushed first.
    virtual void exit(int status) = 0;
    virtual void writeOutput(const QString& text) = 0;
    virtual void writeError(const QString& text) = 0;
};

// Over QCoreApplication and the standard streams. `flushLog` runs before
// the process ends, whichever way it ends.
class QtAppHost final : public AppHost {
public:
    explicit QtAppHost(std::function<void()> flushLog) : flushLog_(std::move(flushLog)) {}
    QString executablePath() const override;
    bool startDetached(const QString& program, const QStringList& arguments, QString* error) override;
    void quit() override;
    void exit(int status) override;
    void writeOutput(const QString& text) override;
    void writeError(const QString& text) override;

    // The log and the standard streams.
    void flushAll() const;
    // SIGTERM, SIGINT and SIGHUP (the session or terminal going away) end
    // the event loop the normal way (status 0), so the termination handlers
    // run and pending writes and the log are flushed.
    static void quitOnTerminationSignals();

private:
    std::function<void()> flushLog_;
};

} // namespace tw
