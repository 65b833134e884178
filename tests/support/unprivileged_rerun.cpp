/*
 * Runs the current test a second time as "nobody" when the process is root, and reports the
 * child's result as the parent's. Programs the test needs are probed first under that user; then
 * this same executable is started through setpriv with a filter for the one test. A return of true
 * means the caller must stop there, whether the child passed, failed or was skipped.
 */
#include "support/unprivileged_rerun.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace tw::test {

namespace {
QStringList asUser(const passwd& user, const QStringList& command) {
    // Clearing the groups matters as much as the ids: root's supplementary groups could still open
    // files that "nobody" may not. The "--" ends setpriv's own options, so dashes in the command
    // reach the program.
    return QStringList{QStringLiteral("--reuid=%1").arg(user.pw_uid), QStringLiteral("--regid=%1").arg(user.pw_gid),
                       QStringLiteral("--clear-groups"), QStringLiteral("--")} +
           command;
}

void skipUnreachable(const QString& file) {
    // GTEST_SKIP returns from this function only, so each caller has to return by itself
    // afterwards.
    GTEST_SKIP() << "as root this test runs again as \"nobody\", who cannot reach " << file.toStdString()
                 << ": a folder on the way lets only its owner in (a clone in /root, or in a folder of mode 0700). "
                    "Build in a folder others may enter to run it as root.";
}
} // namespace

bool rerunAsUnprivilegedUser(const QStringList& alsoRuns) {
    if (::geteuid() != 0) return false;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "there is no user \"nobody\" to run this test as";
        // True although nothing ran: false would let the caller go on with its checks as root.
        return true;
    }
    for (const QString& program : alsoRuns) {
        QProcess probe;
        // "test -x" run as "nobody" also fails when a folder on the way to the program cannot be
        // entered. A probe that does not finish within 10 seconds counts as unreachable as well.
        probe.start(QStringLiteral("setpriv"),
                    asUser(*nobody, {QStringLiteral("/usr/bin/test"), QStringLiteral("-x"), program}));
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            skipUnreachable(program);
            return true;
        }
    }
    const QString executable = QCoreApplication::applicationFilePath();
    const ::testing::TestInfo* current = ::testing::UnitTest::GetInstance()->current_test_info();
    // The full name without wildcards, such as "Suite.name", selects one test, which the "1 test."
    // check at the end relies on.
    const QString filter = QStringLiteral("%1.%2").arg(current->test_suite_name(), current->name());
    QProcess child;
    // Root's temporary folder may be root's alone; the child's main makes its
    // own home and runtime folder, in the system's temporary folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TMPDIR"));
    child.setProcessEnvironment(environment);
    // One stream for both outputs, so that setpriv's error text and the test's report can be
    // searched and printed together.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"), asUser(*nobody, {executable, QStringLiteral("--gtest_filter=") + filter,
                                                            QStringLiteral("--gtest_color=no")}));
    if (!child.waitForFinished(120000)) child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    // setpriv could not start the executable itself.
    if (child.exitStatus() == QProcess::NormalExit && (child.exitCode() == 126 || child.exitCode() == 127) &&
        output.contains(QStringLiteral("Permission denied"))) {
        // Exit codes 126 and 127 are what a launcher gives when it cannot run its command. The
        // message is checked too, so that other start failures still fail the test.
        skipUnreachable(executable);
        return true;
    }
    // The child's whole output goes with each failure, as the parent's report has no other trace
    // of what went wrong there.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Ran, rather than being filtered out or skipped.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
    return true;
}

} // namespace tw::test
