/*
 * Checks starting at login from the text of the autostart entry up to the manager that reconciles
 * it with the setting, and the relaunch that the same manager performs. The entry tests write real
 * files below a temporary home and compare their bytes. The relaunch tests use fakes sharing one
 * journal, because the order of release, start, acquire and quit is what matters there. Work that
 * the manager puts off runs only when a test drives the manual queue.
 */
#include "app_fakes.h"
#include "core/diagnostic_log.h"
#include "platform/linux/xdg_autostart_login_item.h"
#include "platform/manual_main_queue.h"
#include "shell/login_item_manager.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tw {
namespace {

struct QuoteCase {
    const char* path;
    const char* execValue;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.path << " -> " << c.execValue; }

class ExecQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(ExecQuoting, KeepsTheExecutableOneArgumentThatRunsAsWritten) {
    EXPECT_EQ(XdgAutostartLoginItem::execArgument(QString::fromUtf8(GetParam().path)),
              QString::fromUtf8(GetParam().execValue));
}

// Two layers of escaping apply. Inside double quotes a backslash, quote, dollar sign or backtick
// gets a backslash, and then the desktop file's string format doubles each backslash. So $ becomes
// \$ and then \\$, and one backslash becomes two and then four. A line break belongs to the string
// format alone and ends up as \n. A percent sign is doubled because it would start a field code,
// but does not by itself call for quotes; a space or an apostrophe does.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecQuoting,
    ::testing::Values(QuoteCase{"/usr/bin/tarnwick", "/usr/bin/tarnwick"},
                      QuoteCase{"/home/a b/tarnwick", "\"/home/a b/tarnwick\""},
                      QuoteCase{"/opt/100%/tarnwick", "/opt/100%%/tarnwick"},
                      QuoteCase{"/opt/my app 50%/t", "\"/opt/my app 50%%/t\""},
                      QuoteCase{"/opt/say \"hi\"/t", "\"/opt/say \\\\\"hi\\\\\"/t\""},
                      // A literal backslash ends up as four.
                      QuoteCase{"/opt/back\\slash/t", "\"/opt/back\\\\\\\\slash/t\""},
                      QuoteCase{"/opt/$HOME/`x`/t", "\"/opt/\\\\$HOME/\\\\`x\\\\`/t\""},
                      QuoteCase{"/opt/it's/t", "\"/opt/it's/t\""},
                      QuoteCase{"/opt/line\nbreak/t", "\"/opt/line\\nbreak/t\""}));

class Autostart : public ::testing::Test {
protected:
    QString folder() const { return home.config() + "/autostart"; }
    QString file() const { return folder() + "/app.tarnwick.Tarnwick.desktop"; }
    void writeFile(const QByteArray& contents) {
        QDir().mkpath(folder());
        QFile f(file());
        // ASSERT in a helper returns from the helper only, so the calling test would go on without
        // the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    QByteArray readFile() {
        QFile f(file());
        // A missing file reads as empty bytes, which lets a test compare before and after even
        // when there is no entry.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::TempHome home;
    // The journal stands before the fakes that keep a reference to it, so it is built first and
    // destroyed last.
    test::Journal journal;
    test::FakeSystemLog systemLog;
    test::FakeSingleInstance instance{journal};
    test::FakeAppHost host{journal};
    ManualMainQueue queue;
};

// TryExec names the same program, so once it is gone (the package removed)
// a login starts nothing.
TEST_F(Autostart, TheEntryRunsAnExecutableWhosePathHasSpacesAndPercent) {
    // The two keys follow different rules: TryExec holds the plain path, while Exec is a command
    // line and gets the quotes and the doubled percent sign.
    XdgAutostartLoginItem item(XdgAutostartLoginItem::standardFolder(), "app.tarnwick.Tarnwick",
                               "/home/u/My Apps/100% Tarnwick/tarnwick");
    EXPECT_EQ(item.filePath(), file());
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_EQ(readFile(), QByteArray("[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=Tarnwick\n"
                                     "TryExec=/home/u/My Apps/100% Tarnwick/tarnwick\n"
                                     "Exec=\"/home/u/My Apps/100%% Tarnwick/tarnwick\"\n"
                                     "Terminal=false\n"
                                     "X-GNOME-Autostart-enabled=true\n"));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    // Switching off deletes the entry instead of marking it hidden or disabled.
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_FALSE(item.isEnabled());
}

enum class FileState { absent, ours, hidden, disabledByDesktop };

struct ReconcileCase {
    const char* name;
    bool setting;
    FileState state;
    bool untouched;
    bool enabledAfter;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReconcileCase& c, std::ostream* os) { *os << c.name; }

// Takes its parameter through WithParamInterface, because the Autostart fixture is already a Test.
class Reconcile : public Autostart, public ::testing::WithParamInterface<ReconcileCase> {};

TEST_P(Reconcile, BringsTheFileInLineWithTheSettingAndLeavesItAloneWhenItIs) {
    // A comment line that a freshly written entry would not contain. If the manager rewrote a file
    // that was already right, the marker would vanish and the byte comparison would show it.
    const QByteArray marker = "# placed before the launch\n";
    switch (GetParam().state) {
    case FileState::absent: break;
    case FileState::ours: writeFile("[Desktop Entry]\nType=Application\nExec=tarnwick\n" + marker); break;
    case FileState::hidden: writeFile("[Desktop Entry]\nExec=tarnwick\nHidden=true\n" + marker); break;
    case FileState::disabledByDesktop:
        writeFile("[Desktop Entry]\nExec=tarnwick\nX-GNOME-Autostart-enabled=false\n" + marker);
        break;
    }
    const QByteArray before = readFile();
    XdgAutostartLoginItem item(folder(), "app.tarnwick.Tarnwick", "/usr/bin/tarnwick");
    LoginItemManager manager(item, systemLog, instance, host, queue);

    // The return value is the state after the attempt, which here agrees with what the item itself
    // reports.
    EXPECT_EQ(manager.setEnabled(GetParam().setting), GetParam().enabledAfter);
    EXPECT_EQ(item.isEnabled(), GetParam().enabledAfter);
    if (GetParam().untouched) EXPECT_EQ(readFile(), before);
    else EXPECT_NE(readFile(), before);
    EXPECT_TRUE(systemLog.lines.isEmpty());
}

// What counts is whether the entry is enabled, not its exact text: onOurs stays untouched although
// its Exec differs from the path given to the item. Hidden and desktop-disabled entries already
// count as off, so switching off leaves them in place, while switching on rewrites them.
INSTANTIATE_TEST_SUITE_P(
    Table, Reconcile,
    ::testing::Values(ReconcileCase{"onAbsent", true, FileState::absent, false, true},
                      ReconcileCase{"onOurs", true, FileState::ours, true, true},
                      ReconcileCase{"onHidden", true, FileState::hidden, false, true},
                      ReconcileCase{"onDisabledByDesktop", true, FileState::disabledByDesktop, false, true},
                      ReconcileCase{"offAbsent", false, FileState::absent, true, false},
                      ReconcileCase{"offOurs", false, FileState::ours, false, false},
                      ReconcileCase{"offHidden", false, FileState::hidden, true, false},
                      ReconcileCase{"offDisabledByDesktop", false, FileState::disabledByDesktop, true, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Autostart, AFailureGoesToTheSystemLogAndTheSwitchReadsBackOff) {
    // The autostart "folder" is a file, so the entry cannot be written.
    QDir().mkpath(home.config());
    // A plain file at the folder's path makes creating the folder fail, without depending on
    // permissions, which would not stop a test run as root.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItem item(folder(), "app.tarnwick.Tarnwick", "/usr/bin/tarnwick");
    LoginItemManager manager(item, systemLog, instance, host, queue);

    EXPECT_FALSE(manager.setEnabled(true));
    ASSERT_EQ(systemLog.lines.size(), 1);
    EXPECT_TRUE(systemLog.lines.first().startsWith("Tarnwick: could not update login item — "));
    // Longer than the bare prefix means that a reason follows it; its wording is left open.
    EXPECT_GT(systemLog.lines.first().size(), QString("Tarnwick: could not update login item — ").size());
}

TEST_F(Autostart, RelaunchStartsTheSameExecutableWithoutArgumentsThenQuits) {
    test::FakeLoginItem item{journal};
    LoginItemManager manager(item, systemLog, instance, host, queue);
    // Puts the app in its running state, holding the claim. Clearing the journal then leaves only
    // what relaunch() does.
    instance.acquire();
    journal.entries.clear();

    manager.relaunch();
    // The claim is released before the start, or the new process could find it still taken.
    // Quitting is not in the journal yet: it waits on the queue and comes with runPending().
    EXPECT_EQ(journal.entries, (QStringList{"release", "start /opt/Tarnwick/tarnwick"}));
    EXPECT_EQ(host.started, QList<QStringList>{{"/opt/Tarnwick/tarnwick"}});
    queue.runPending();
    EXPECT_EQ(journal.entries.last(), "quit");
}

TEST_F(Autostart, ARelaunchThatCannotStartKeepsThisInstanceAndSaysWhy) {
    DiagnosticLog::useFile(home.state() + "/tarnwick.log");
    test::FakeLoginItem item{journal};
    LoginItemManager manager(item, systemLog, instance, host, queue);
    host.startError = "No such file or directory";
    instance.acquire();
    journal.entries.clear();

    manager.relaunch();
    // Five seconds on the queue would bring out a quit that was merely delayed. The journal has to
    // end with "acquire", so this instance has its claim back and stays.
    queue.advance(5);
    EXPECT_EQ(journal.entries, (QStringList{"release", "start /opt/Tarnwick/tarnwick", "acquire"}));
    EXPECT_TRUE(instance.holds);
    // Flushed first, so that the line is in the file before tail() reads it.
    DiagnosticLog::flush();
    EXPECT_TRUE(DiagnosticLog::tail(4096).contains("[app] could not start a new instance (No such file or directory)"));
}

} // namespace
} // namespace tw
