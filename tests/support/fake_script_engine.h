#pragma once

#include "platform/script_engine.h"

#include <QStringList>
#include <vector>

namespace tw::test {

// A script engine that records every script and answers only when the test
// says so, so replies can arrive in any order.
class FakeScriptEngine final : public ScriptEngine {
public:
    struct Call {
        QString script;
        Completion completion;
        bool answered = false;
    };

    bool available = true;
    std::vector<Call> calls;

    bool isAvailable() const override { return available; }
    void run(const QString& script, Completion completion) override {
        calls.push_back({script, std::move(completion)});
    }

    QStringList scripts() const {
        QStringList out;
        for (const auto& call : calls) out << call.script;
        return out;
    }
    // Answers call `index` once; false when it was answered already.
    bool reply(size_t index, const QString& result) { return answer(index, std::nullopt, result); }
    // A binary value with no text form (raw image data).
    bool replyBytes(size_t index, const QByteArray& bytes) {
        return answer(index, std::nullopt, ScriptReply::bytes(bytes));
    }
    bool fail(size_t index, const QString& error) { return answer(index, error, ScriptReply()); }
    // Calls not answered yet, oldest first.
    std::vector<size_t> unanswered() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < calls.size(); ++i)
            if (!calls[i].answered) out.push_back(i);
        return out;
    }

private:
    bool answer(size_t index, std::optional<QString> error, const ScriptReply& result) {
        if (index >= calls.size() || calls[index].answered) return false;
        calls[index].answered = true;
        // Copy: the completion may run more scripts and grow `calls`.
        auto completion = calls[index].completion;
        if (completion) completion(std::move(error), result);
        return true;
    }
};

} // namespace tw::test
