/*
 * Formats and counts the self test's results, and drives a plan of groups and stages over the main
 * queue without blocking it. The runner steps forward by calling itself, directly or from a timer
 * that carries the index to resume at, and reads the record's finished flag before going on. start
 * must come first, since it fills the plan and the deadline the later steps read. Lines leave
 * through print, so escaping happens in one place.
 */
#include "diagnostics/self_test.h"

#include "core/diagnostic_log.h"
#include "core/escaped_controls.h"

#include <QLocale>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace tw {

void SelfTest::heading() { print(QStringLiteral("=== Tarnwick self test ===")); }

bool SelfTest::begin(bool startedByInit, bool hasMainScreen) {
    heading();
    info(QStringLiteral("launched by init"), boolean(startedByInit));
    if (!hasMainScreen) print(QStringLiteral("[FAIL] no main screen"));
    return hasMainScreen;
}

void SelfTest::print(const QString& line) const { output_(escapedControls(line)); }

void SelfTest::info(const QString& label, const QString& value) {
    print(QStringLiteral("[INFO] ") + label + QStringLiteral(": ") + value);
}

void SelfTest::check(const QString& name, bool ok, const QString& detail) {
    QString line = (ok ? QStringLiteral("[PASS] ") : QStringLiteral("[FAIL] ")) + name;
    if (!detail.isEmpty()) line += QStringLiteral("  (") + detail + QLatin1Char(')');
    print(line);
    if (ok) ++passed_;
    else failures_.append(name);
}

void SelfTest::skip(const QString& name, const QString& reason) {
    print(QStringLiteral("[SKIP] ") + name + QStringLiteral("  (") + reason + QLatin1Char(')'));
    ++skipped_;
}

int SelfTest::finish() {
    if (finished_) return failures_.isEmpty() ? 0 : 1;
    // Set before the restores run, so a nested finish returns the status at once instead of
    // running them twice.
    finished_ = true;
    for (auto& restore : restores_) restore();
    restores_.clear();
    if (failures_.isEmpty()) {
        print(QStringLiteral("=== all checks passed ==="));
        return 0;
    }
    print(QStringLiteral("=== %1 check(s) failed ===").arg(failures_.size()));
    for (const QString& name : failures_) print(QStringLiteral("  - ") + name);
    return 1;
}

QString SelfTest::whole(double value) {
    // Casting an infinity or NaN to qint64 is undefined, hence the early return.
    if (!std::isfinite(value)) return QString::number(value);
    return QString::number(qint64(std::trunc(value)));
}

QString SelfTest::decimal(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 3 becomes "3.0", while 0.5 and 1e+30 already show they are not integers.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString SelfTest::rect(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(decimal(r.x()), decimal(r.y()), decimal(r.width()), decimal(r.height()));
}

void SelfTestRunner::start(SelfTestPlan plan) {
    plan_ = std::move(plan);
    waitsUntil_ = queue_.clock().now() + plan_.serviceWait;
    runGroups(0);
}

void SelfTestRunner::runGroups(size_t from) {
    for (size_t i = from; i < plan_.groups.size(); ++i) {
        if (test_.isFinished()) return;
        const auto& group = plan_.groups[i];
        // Every service was started before the first group, so one deadline
        // bounds the whole run's waiting.
        if (group.answered && !group.answered() && queue_.clock().now() < waitsUntil_) {
            // The same group is asked again after the poll; past the deadline it runs unanswered.
            pending_ = queue_.after(SelfTestPlan::answerPoll, [this, i] { runGroups(i); });
            return;
        }
        group.run(test_);
    }
    runStage(0);
}

void SelfTestRunner::runStage(size_t index) {
    if (test_.isFinished()) return;
    if (index >= plan_.stages.size()) {
        finishNow();
        return;
    }
    const SelfTestPlan::Stage& stage = plan_.stages[index];
    // The latest moment is fixed once and handed along, so polling does not extend it.
    if (stage.until) awaitStage(index, queue_.clock().monotonic() + stage.delay);
    else pending_ = queue_.after(stage.delay, [this, index] { runStageNow(index); });
}

void SelfTestRunner::awaitStage(size_t index, Seconds latest) {
    const Seconds now = queue_.clock().monotonic();
    if (plan_.stages[index].until() || now >= latest) return runStageNow(index);
    // With 0.02 s left the wait is 0.02, not a full 0.05 poll.
    pending_ = queue_.after(std::min(SelfTestPlan::answerPoll, latest - now),
                            [this, index, latest] { awaitStage(index, latest); });
}

void SelfTestRunner::runStageNow(size_t index) {
    plan_.stages[index].run(test_);
    runStage(index + 1);
}

void SelfTestRunner::finishNow() {
    pending_.cancel();
    // Read before finish sets the flag, so done_ is called once even when finishNow is called
    // again.
    const bool already = test_.isFinished();
    const int status = test_.finish();
    if (!already && done_) done_(status);
}

namespace {
void toLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    DiagnosticLog::write(QStringLiteral("qt"), message);
}
} // namespace

void routeQtMessagesToLog() { qInstallMessageHandler(toLog); }

} // namespace tw
