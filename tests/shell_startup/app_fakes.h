/*
 * Fakes for the app's platform interfaces that record what they are asked to do and return answers
 * a test sets beforehand. The host, single-instance and login-item fakes write to a journal passed
 * in by reference, so one journal given to several of them shows their calls interleaved. It must
 * outlive them. The system log fake keeps its lines to itself, outside that order.
 */
#pragma once

#include "platform/app_host.h"
#include "platform/login_item.h"
#include "platform/single_instance.h"
#include "platform/system_log.h"

#include <QStringList>
#include <optional>

namespace tw::test {

// Every call lands in one shared journal, so tests can check the order
// across fakes.
struct Journal {
    QStringList entries;
    void note(const QString& entry) { entries << entry; }
};

class FakeAppHost final : public AppHost {
public:
    explicit FakeAppHost(Journal& journal) : journal_(journal) {}
    QString executablePath() const override { return QStringLiteral("/opt/Tarnwick/tarnwick"); }
    // The attempt is journaled and its full command line kept before the outcome is decided, so a
    // failed start shows up too. With startError set, error is written through and must not be
    // null.
    bool startDetached(const QString& program, const QStringList& arguments, QString* error) override {
        journal_.note(QStringLiteral("start ") + program);
        started << QStringList{program} + arguments;
        if (!startError) return true;
        *error = *startError;
        return false;
    }
    void quit() override { journal_.note(QStringLiteral("quit")); }
    void exit(int status) override {
        journal_.note(QStringLiteral("exit %1").arg(status));
        exitStatus = status;
    }
    void writeOutput(const QString& text) override { output += text; }
    void writeError(const QString& text) override { errors += text; }

    std::optional<QString> startError;
    std::optional<int> exitStatus;
    QList<QStringList> started;
    QString output;
    QString errors;

private:
    Journal& journal_;
};

class FakeSingleInstance final : public SingleInstance {
public:
    explicit FakeSingleInstance(Journal& journal) : journal_(journal) {}
    Claim acquire() override {
        journal_.note(QStringLiteral("acquire"));
        // A refused claim leaves holds as it was; release() clears it whether or not it was set.
        if (claim == Claim::acquired) holds = true;
        return claim;
    }
    void release() override {
        journal_.note(QStringLiteral("release"));
        holds = false;
    }
    bool askToReopen() override {
        journal_.note(QStringLiteral("ask to reopen"));
        return otherAnswers;
    }

    Claim claim = Claim::acquired;
    bool otherAnswers = true;
    bool holds = false;

private:
    Journal& journal_;
};

class FakeLoginItem final : public LoginItem {
public:
    explicit FakeLoginItem(Journal& journal) : journal_(journal) {}
    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool on) override {
        journal_.note(on ? QStringLiteral("register") : QStringLiteral("unregister"));
        // The journal already has the attempt here, but enabled keeps its old value on failure, so
        // isEnabled() reads back the real state.
        if (failure) return failure;
        enabled = on;
        return std::nullopt;
    }

    bool enabled = false;
    std::optional<QString> failure;

private:
    Journal& journal_;
};

class FakeSystemLog final : public SystemLog {
public:
    void write(const QString& line) override { lines << line; }
    QStringList lines;
};

} // namespace tw::test
