#include "support/unprivileged_rerun.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace tw::test {

bool rerunAsUnprivilegedUser() {
    if (::geteuid() != 0) return false;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "there is no user \"nobody\" to run this test as";
        return true;
    }
    const ::testing::TestInfo* current = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("%1.%2").arg(current->test_suite_name(), current->name());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_color=no")});
    if (!child.waitForFinished(120000)) child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Ran, rather than being filtered out or skipped.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
    return true;
}

} // namespace tw::test
