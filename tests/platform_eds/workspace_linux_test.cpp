/*
 * Checks how LinuxWorkspace picks a program and passes links to it, using desktop entries
 * installed in the shared temporary home. Each fake program leaves an output file, which the test
 * waits for, since launched programs run on their own. Files are removed between steps so that
 * each new one proves a new launch.
 */
#include "platform/gio/linux_workspace.h"
#include "shared_home.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

// A desktop entry of the test's own whose program writes its argument to a file.
void installRecorder(const TempHome& home, const QString& id, const QString& mimeType) {
    const QString apps = home.data() + "/applications";
    QDir().mkpath(apps);
    QFile entry(apps + "/" + id + ".desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    const QString out = home.path() + "/" + id + ".out";
    // Two layers of escaping are undone before the shell runs: the entry's string escapes, then
    // its quoting. What is left is printf '%s' "$1" > 'file', with the link as a separate
    // argument, so the shell never parses it as code. Launched without a link, the program writes
    // an empty file.
    entry.write(QString("[Desktop Entry]\nType=Application\nName=Recorder\n"
                        "Exec=sh -c \"printf '%%s' \\\\\"\\\\$1\\\\\" > '%1'\" sh %u\n"
                        "MimeType=%2;\n")
                    .arg(out, mimeType)
                    .toUtf8());
}

// The shell creates the file before printf fills it, so existence is not enough and the wait is
// for content. Returns empty on timeout.
QByteArray readWhenThere(const QString& path) {
    QByteArray contents;
    waitFor(
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return false;
            contents = file.readAll();
            return !contents.isEmpty();
        },
        10);
    return contents;
}

} // namespace

// Candidates keep the order given, which is the order of preference.
ProgramChoice choiceOf(QStringList ids, QString contentType = {}) {
    ProgramChoice choice{"the test's program", std::move(contentType), {}};
    for (const QString& id : ids) choice.candidates.push_back({id, {}});
    return choice;
}

TEST(LinuxWorkspaceTest, LaunchesTheFirstInstalledApplicationAndHandsLinksOverIntact) {
    const TempHome& home = sharedHome();
    installRecorder(home, "org.test.Calendar", "x-scheme-handler/zoommtg");
    installRecorder(home, "org.test.Folders", "inode/directory");
    QDir().mkpath(home.config());
    QFile mimeapps(home.config() + "/mimeapps.list");
    ASSERT_TRUE(mimeapps.open(QIODevice::WriteOnly));
    mimeapps.write("[Default Applications]\nx-scheme-handler/zoommtg=org.test.Calendar.desktop\n"
                   "inode/directory=org.test.Folders.desktop\n");
    // Closing flushes the defaults to disk before the workspace looks them up.
    mimeapps.close();

    LinuxWorkspace workspace;
    EXPECT_EQ(workspace.launch(choiceOf({"org.test.NotInstalled"})).kind, OpenResult::Kind::noProgram);
    EXPECT_TRUE(workspace.launch(choiceOf({"org.test.NotInstalled", "org.test.Calendar"})).opened());
    EXPECT_TRUE(waitFor([&] { return QFile::exists(home.path() + "/org.test.Calendar.out"); }, 10));
    // Removed so that its absence after the next launch shows that this candidate was passed over.
    QFile::remove(home.path() + "/org.test.Calendar.out");
    // The type's default handler comes before the table.
    EXPECT_TRUE(workspace.launch(choiceOf({"org.test.Calendar"}, "inode/directory")).opened());
    EXPECT_TRUE(waitFor([&] { return QFile::exists(home.path() + "/org.test.Folders.out"); }, 10));
    EXPECT_FALSE(QFile::exists(home.path() + "/org.test.Calendar.out"));

    // A file no program opens: GLib says so, and why.
    const QString odd = home.path() + "/notes.zzqq";
    QFile oddFile(odd);
    ASSERT_TRUE(oddFile.open(QIODevice::WriteOnly));
    oddFile.write("\x01\x02\x03 binary");
    oddFile.close();
    const OpenResult refused = workspace.openUrl(QUrl::fromLocalFile(odd));
    EXPECT_EQ(refused.kind, OpenResult::Kind::noProgram);
    EXPECT_FALSE(refused.reason.isEmpty());

    // Were a shell to parse this link, the part after the semicolon would run touch and create a
    // file x in the current folder, which the last check looks for.
    const QUrl link("zoommtg://zoom.us/join?confno=1;touch${IFS}x&pwd=$(id)");
    ASSERT_TRUE(workspace.openUrl(link).opened());
    const QByteArray handed = readWhenThere(home.path() + "/org.test.Calendar.out");
    EXPECT_EQ(QUrl(QString::fromUtf8(handed)), link);
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/x"));
}
