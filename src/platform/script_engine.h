#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tw {

// What a script gave back: its value coerced to text (none when it has no
// text form) and its raw bytes (binary values such as cover art). Reads as
// its text wherever a text is expected.
struct ScriptReply {
    std::optional<QString> text;
    QByteArray data;

    ScriptReply() = default;
    ScriptReply(const QString& value) : text(value), data(value.toUtf8()) {}
    static ScriptReply bytes(QByteArray raw) {
        ScriptReply reply;
        reply.data = std::move(raw);
        return reply;
    }
    operator QString() const { return text.value_or(QString()); }
};

// Runs automation scripts against other applications (browsers, players).
// Completions arrive on the main thread: an error text, or none and the
// script's reply.
class ScriptEngine {
public:
    using Completion = std::function<void(std::optional<QString> error, ScriptReply result)>;

    virtual ~ScriptEngine() = default;
    virtual bool isAvailable() const = 0;
    // `completion` may be empty for fire-and-forget runs.
    virtual void run(const QString& script, Completion completion) = 0;
};

// `text` as a double-quoted script string literal, so that quotes and
// backslashes in it can never end the literal early.
QString scriptStringLiteral(const QString& text);

} // namespace tw
