#pragma once

#include "platform/lifetime.h"
#include "platform/script_engine.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tw {

class Clock;

// The last failure of each application that scripts were sent to, until a
// later script to it succeeds. Changes go to the log under "script".
class ScriptErrors {
public:
    struct Failure {
        QString application;
        QString message;
        double date = 0; // wall seconds
    };

    explicit ScriptErrors(const Clock& clock) : clock_(clock) {}

    // The application a script tells: the text between the first
    // `tell application "` and the next double quote; none without both.
    static std::optional<QString> applicationName(const QString& source);
    // Failures of scripts that name no application are kept under this.
    static QString unnamedApplication() { return QStringLiteral("AppleScript"); }

    void record(const QString& source, const QString& message);
    void clear(const QString& application);
    // Every stored failure, by application name.
    std::vector<Failure> current() const;

private:
    const Clock& clock_;
    mutable std::mutex lock_;
    std::map<QString, Failure> failures_;
};

// Every script the system sends goes through this one runner: scripts run
// one at a time in the order they were handed in, and their completions
// come back on the main thread in that same order. Failures are recorded
// per application; a success clears that application's record.
//
// It is itself a script engine, so callers that only send scripts (website
// blocking) take it as one.
class AppleScriptRunner final : public ScriptEngine {
public:
    using TextCompletion = std::function<void(std::optional<QString> text)>;

    static QString unknownFailure() { return QStringLiteral("unknown AppleScript error"); }

    AppleScriptRunner(ScriptEngine& engine, const Clock& clock);
    ~AppleScriptRunner() override;

    bool isAvailable() const override { return engine_.isAvailable(); }
    // The reply, or the error text and no reply.
    void run(const QString& source, Completion completion) override;
    // The reply's text; none when the script failed or gave no text.
    void runForString(const QString& source, TextCompletion completion);
    // Commands: the outcome is recorded and otherwise ignored.
    void execute(const QString& source);

    ScriptErrors& errors() { return errors_; }
    const ScriptErrors& errors() const { return errors_; }
    // Scripts handed in and not finished yet, the running one included.
    size_t queuedCount() const { return pending_.size() + (busy_ ? 1 : 0); }

private:
    struct Request {
        QString source;
        Completion completion;
    };
    void startNext();
    void finish(const Request& request, std::optional<QString> error, const ScriptReply& reply);

    ScriptEngine& engine_;
    ScriptErrors errors_;
    std::deque<Request> pending_;
    bool busy_ = false;
    Lifetime lifetime_;
};

// Reading the "|~|" replies of scripts, which carry outside text.
namespace script_reply {
inline const QString separator = QStringLiteral("|~|");
// Seconds at most this large are believed; a reply beyond it is garbage.
constexpr double maximumSeconds = 1e7;
// A duration or position: the whole text a plain decimal number, divided by
// `divisor`, finite and within 0…maximumSeconds; anything else reads as 0.
double seconds(const QString& text, double divisor = 1);
// The `count` fields of a reply. A separator that a title holds would give
// more pieces than the script makes: those extra pieces stay inside field
// `freeField`, so no later field moves. None when there are too few.
std::optional<QStringList> fields(const QString& reply, int count, int freeField);
} // namespace script_reply

} // namespace tw
