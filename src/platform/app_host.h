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

} // namespace tw
