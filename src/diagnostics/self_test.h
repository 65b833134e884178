#pragma once

#include "platform/main_queue.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tw {

// The self test's record and its printed lines: information, passed,
// failed and skipped checks, and the closing verdict.
class SelfTest {
public:
    using Output = std::function<void(const QString& line)>;

    explicit SelfTest(Output output) : output_(std::move(output)) {}

    void heading();
    // The start-up lines up to the screen: the heading, then whether init
    // started the process; false, after "[FAIL] no main screen", when there
    // is no screen to test on (the run then ends with status 1 at once).
    bool begin(bool startedByInit, bool hasMainScreen);
    void info(const QString& label, const QString& value);
    void check(const QString& name, bool ok, const QString& detail = {});
    // A check whose facility this system does not have; not a failure.
    void skip(const QString& name, const QString& reason);
    // Run first by finish(), in the order added.
    void atFinish(std::function<void()> restore) { restores_.push_back(std::move(restore)); }

    // Runs the restores, prints the verdict and the failure list; the exit
    // status: 0 when nothing failed, else 1.
    int finish();

    const QStringList& failures() const { return failures_; }
    int passed() const { return passed_; }
    int skipped() const { return skipped_; }
    bool isFinished() const { return finished_; }

    static QString boolean(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    // Truncated toward zero; a value that is not finite prints as it is.
    static QString whole(double value);
    // The shortest form that reads back exactly, always with a fraction.
    static QString decimal(double value);
    static QString rect(const QRectF& r);

private:
    // One line each: control characters in outside text are escaped.
    void print(const QString& line) const;

    Output output_;
    QStringList failures_;
    int passed_ = 0;
    int skipped_ = 0;
    bool finished_ = false;
    std::vector<std::function<void()>> restores_;
};

// The order the self test runs in: groups one after another, then the timed
// stages, each its delay after the one before, then the verdict. A group
// that reads an asynchronous service first waits for that service's answer
// (`answered`), at most until `serviceWait` after the run began; it then
// decides itself between checking and skipping. A stage that waits for
// something the app does (`until`) runs as soon as that holds, and its delay
// after the one before at the latest.
struct SelfTestPlan {
    static constexpr Seconds defaultServiceWait = 5;
    static constexpr Seconds answerPoll = 0.05;

    struct Group {
        QString name;
        std::function<void(SelfTest&)> run;
        std::function<bool()> answered = {};
    };
    struct Stage {
        Seconds delay = 0;
        std::function<void(SelfTest&)> run;
        std::function<bool()> until = {};
    };
    std::vector<Group> groups;
    std::vector<Stage> stages;
    Seconds serviceWait = defaultServiceWait;
};

class SelfTestRunner {
public:
    // `done` gets the exit status after the verdict is printed.
    SelfTestRunner(SelfTest& test, MainQueue& queue, std::function<void(int status)> done)
        : test_(test), queue_(queue), done_(std::move(done)) {}

    // Returns once a group waits, the first stage is scheduled or the
    // verdict is printed.
    void start(SelfTestPlan plan);
    // Ends early, with whatever was recorded (a panel that never came).
    void finishNow();

private:
    void runGroups(size_t from);
    void runStage(size_t index);
    void awaitStage(size_t index, Seconds latest);
    void runStageNow(size_t index);

    SelfTest& test_;
    MainQueue& queue_;
    std::function<void(int)> done_;
    SelfTestPlan plan_;
    Seconds waitsUntil_ = 0;
    TimerToken pending_;
};

// Qt's own warnings go to the diagnostic log while the check lines print.
void routeQtMessagesToLog();

} // namespace tw
