#pragma once

#include "platform/app_host.h"
#include "platform/main_queue.h"

#include <functional>

namespace tw {

// Over QCoreApplication and the standard streams. `flushLog` runs before
// the process ends, whichever way it ends.
class QtAppHost final : public AppHost {
public:
    // `queue` carries a quit or an exit asked before the event loop runs,
    // which Qt would drop, to the loop's first turn.
    QtAppHost(std::function<void()> flushLog, MainQueue& queue) : flushLog_(std::move(flushLog)), queue_(queue) {}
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
    // run and pending writes and the log are flushed. `received` hears
    // which signal it was, on the main thread, before the loop ends.
    static void quitOnTerminationSignals(std::function<void(int signal)> received = {});

private:
    std::function<void()> flushLog_;
    MainQueue& queue_;
};

} // namespace tw
