/*
 * Queues scripts for one engine and hands it a single script at a time, while a separate table
 * remembers which applications failed. A script enters through run, waits in pending_, is started
 * by startNext and ends in finish, which records the outcome, calls the completion and starts the
 * next one. The error table has its own lock, but pending_ and busy_ have none, so scripts must be
 * handed in on the same thread that the engine answers on. Two helpers at the end turn the text of
 * a reply into numbers and fields.
 */
#include "media/apple_script_runner.h"

#include "core/diagnostic_log.h"
#include "platform/main_queue.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {
const QString scriptCategory = QStringLiteral("script");
}

// In `tell application "Music" to play` the opening is 18 characters long, so the name starts at
// 18, the closing quote is found at 23 and the result is the 5 characters between.
std::optional<QString> ScriptErrors::applicationName(const QString& source) {
    static const QString opening = QStringLiteral("tell application \"");
    const qsizetype start = source.indexOf(opening);
    if (start < 0) return std::nullopt;
    const qsizetype nameStart = start + opening.size();
    const qsizetype end = source.indexOf(QLatin1Char('"'), nameStart);
    if (end < 0) return std::nullopt;
    return source.mid(nameStart, end - nameStart);
}

void ScriptErrors::record(const QString& source, const QString& message) {
    const QString application = applicationName(source).value_or(unnamedApplication());
    bool changed = false;
    {
        std::lock_guard guard(lock_);
        auto found = failures_.find(application);
        // A script that is polled can fail the same way each time: the date is renewed on each
        // failure, but only a new message reaches the log.
        changed = found == failures_.end() || found->second.message != message;
        failures_[application] = Failure{application, message, clock_.now()};
    }
    if (changed) DiagnosticLog::write(scriptCategory, application + QStringLiteral(": ") + message);
}

void ScriptErrors::clear(const QString& application) {
    bool removed = false;
    {
        std::lock_guard guard(lock_);
        removed = failures_.erase(application) > 0;
    }
    if (removed) DiagnosticLog::write(scriptCategory, application + QStringLiteral(": recovered"));
}

std::vector<ScriptErrors::Failure> ScriptErrors::current() const {
    std::vector<Failure> out;
    std::lock_guard guard(lock_);
    out.reserve(failures_.size());
    // Names are compared in their composed form, so "Café" sorts once however it was spelt.
    std::vector<std::pair<QString, const Failure*>> keyed;
    // The pointers lead into failures_, so they hold only while the lock does; the failures are
    // copied out before it is released.
    for (const auto& [name, failure] : failures_) keyed.emplace_back(name.normalized(QString::NormalizationForm_C), &failure);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : keyed) out.push_back(*entry.second);
    return out;
}

AppleScriptRunner::AppleScriptRunner(ScriptEngine& engine, const Clock& clock) : engine_(engine), errors_(clock) {}

AppleScriptRunner::~AppleScriptRunner() = default;

void AppleScriptRunner::run(const QString& source, Completion completion) {
    pending_.push_back({source, std::move(completion)});
    if (!busy_) startNext();
}

void AppleScriptRunner::runForString(const QString& source, TextCompletion completion) {
    run(source, [completion = std::move(completion)](std::optional<QString> error, const ScriptReply& reply) {
        if (!completion) return;
        completion(error ? std::nullopt : reply.text);
    });
}

void AppleScriptRunner::execute(const QString& source) { run(source, {}); }

void AppleScriptRunner::startNext() {
    while (!busy_ && !pending_.empty()) {
        Request request = std::move(pending_.front());
        pending_.pop_front();
        // Set before the engine is called: if it answered inside run, finish would clear the flag
        // first, and setting it afterwards would block the queue for good.
        busy_ = true;
        // A copy, because the request itself is moved into the callback within the same call that
        // passes the source.
        const QString source = request.source;
        engine_.run(source, lifetime_.guard([this, request = std::move(request)](std::optional<QString> error,
                                                                                 const ScriptReply& reply) {
            // An engine that gives an empty error text still failed.
            if (error && error->isEmpty()) error = unknownFailure();
            finish(request, std::move(error), reply);
        }));
    }
}

void AppleScriptRunner::finish(const Request& request, std::optional<QString> error, const ScriptReply& reply) {
    if (error) {
        errors_.record(request.source, *error);
    } else if (const auto application = ScriptErrors::applicationName(request.source)) {
        errors_.clear(*application);
    }
    // Cleared before the completion, which may hand in another script. That one joins the back of
    // the queue, so the order holds, and the startNext below then finds the runner busy and does
    // nothing.
    busy_ = false;
    if (request.completion) {
        if (error) request.completion(error, ScriptReply());
        else request.completion(std::nullopt, reply);
    }
    startNext();
}

namespace script_reply {

double seconds(const QString& text, double divisor) {
    bool ok = false;
    const double value = text.toDouble(&ok) / divisor;
    // The finite check also catches a zero divisor. With a divisor of 1000, "215000" gives 215.
    if (!ok || !std::isfinite(value) || value < 0 || value > maximumSeconds) return 0;
    return value;
}

std::optional<QStringList> fields(const QString& reply, int count, int freeField) {
    const QStringList parts = reply.split(separator);
    if (parts.size() < count) return std::nullopt;
    // With a count of 7 and free field 0, a reply of 8 pieces has 1 extra: pieces 0 and 1 are
    // joined again as the first field, and pieces 2 to 7 follow as the other six.
    const int extra = int(parts.size()) - count;
    QStringList out;
    for (int i = 0; i < freeField; ++i) out << parts[i];
    out << parts.mid(freeField, extra + 1).join(separator);
    for (int i = freeField + extra + 1; i < parts.size(); ++i) out << parts[i];
    return out;
}

} // namespace script_reply

} // namespace tw
