/*
 * Has the program draw its preview scenes into a folder and checks the files, the error text and
 * the exit status. SetUp puts a defaults file in the temporary home first, so the tests can tell
 * whether drawing reads over or rewrites the user's settings. Failures are provoked with things
 * already in the way on disk: a plain file where a folder is needed, and a folder where a picture
 * is needed.
 */
#include "binary_session.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace tw {
namespace {

const QStringList sceneNames = {
    "closed-idle",       "closed-music",           "closed-hud-battery",        "closed-hud-volume",
    "closed-hud-brightness", "closed-peek-music",  "open-home",                 "open-shelf",
    "closed-dropzone",   "closed-focus",           "open-focus",                "open-clipboard",
    "closed-screenshot", "closed-bluetooth",       "closed-widgets",            "open-game",
    "closed-music-and-widgets", "closed-music-widgets-only", "closed-widgets-many", "closed-download",
    "open-focus-idle",
};

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a picture missing from the second run
    // differs from the first run's.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The preview mode beside a defaults file of the user's.
class PreviewMode : public test::BinarySession {
protected:
    void SetUp() override {
        BinarySession::SetUp();
        QDir().mkpath(home.config() + "/tarnwick");
        QFile f(defaultsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"closedMediaDisplay": "Only the media", "idleLeftWidgets": ["Date"], "gameHighScore": 41})");
    }
    QString defaultsPath() const { return home.config() + "/tarnwick/defaults.json"; }
    Run render(const QStringList& arguments) { return run(arguments, 120); }
};

TEST_F(PreviewMode, DrawsTheScenesTheSameOnEveryRunAndLeavesTheUsersSettingsAlone) {
    const QByteArray before = bytesOf(defaultsPath());
    const QString first = home.path() + "/out/first", second = home.path() + "/second";
    const Run one = render({"--render-preview", first});
    ASSERT_EQ(one.status, 0) << one.error.toStdString();

    QStringList expected;
    for (const QString& name : sceneNames) expected << name + ".png";
    QStringList written = QDir(first).entryList(QDir::Files, QDir::Name);
    // The folder listing comes back by name, so a sorted copy is compared; this catches extra
    // files as well as missing ones.
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(written, sortedExpected);
    for (const QString& file : expected) {
        const QImage image(first + "/" + file);
        EXPECT_EQ(image.size(), QSize(730, 236)) << file.toStdString();
    }
    // The backdrop shows in a corner, the black notch at the top centre.
    const QImage idle(first + "/closed-idle.png");
    EXPECT_EQ(idle.pixelColor(2, 230).red(), 41);
    // 365 is half of the width of 730, and 4 is just below the top edge.
    EXPECT_EQ(idle.pixelColor(365, 4), QColor(Qt::black));

    ASSERT_EQ(render({"--render-preview", second}).status, 0);
    // Whole files are compared, so the PNG encoding has to repeat too, not just the pixels.
    for (const QString& file : expected)
        EXPECT_EQ(bytesOf(first + "/" + file), bytesOf(second + "/" + file)) << file.toStdString();
    EXPECT_EQ(bytesOf(defaultsPath()), before);
    // No second file may appear beside the defaults either.
    EXPECT_EQ(QDir(home.config() + "/tarnwick").entryList(QDir::Files), QStringList({"defaults.json"}));
}

TEST_F(PreviewMode, AFolderThatCannotBeMadeEndsWithOneLineAndStatusOne) {
    // A path below a plain file cannot become a folder, whatever the user's permissions.
    QFile plain(home.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const Run r = render({"--render-preview", home.path() + "/plain/previews"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error.count('\n'), 1) << r.error.toStdString();
    EXPECT_TRUE(r.error.startsWith("Tarnwick: cannot create the folder ")) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/plain/previews"));
}

TEST_F(PreviewMode, APictureThatCannotBeWrittenEndsTheRunAndTakesBackTheOthers) {
    const QString folder = home.path() + "/previews";
    // A folder where the seventh picture should go.
    ASSERT_TRUE(QDir().mkpath(folder + "/open-home.png"));
    const Run r = render({"--render-preview", folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.error.contains("Tarnwick: cannot write " + folder + "/open-home.png")) << r.error.toStdString();
    // The listing leaves folders out, so the blocking open-home.png does not count; the six scenes
    // named before it must have left no picture behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

} // namespace
} // namespace tw
