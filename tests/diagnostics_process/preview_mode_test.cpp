/*
 * Runs the real binary with --render-preview and judges it from outside, by its exit status, its
 * error output and the files it leaves. The fixture first puts a defaults file in the session's
 * config folder, so each run happens beside stored settings. The first test renders two folders,
 * measures pixels in the first and compares both byte for byte; the other two block the output
 * folder or one picture and look at what remains.
 */
#include "support/real_binary_session.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace tw {
namespace {

// The folder listing must equal this list, not just include it, so a scene added to the binary or
// dropped from it has to be changed here too. The order does not matter to that comparison, which
// sorts a copy.
const QStringList sceneNames = {
    "closed-idle",       "closed-music",           "closed-hud-battery",        "closed-hud-volume",
    "closed-hud-brightness", "closed-peek-music",  "open-home",                 "open-shelf",
    "closed-dropzone",   "closed-focus",           "open-focus",                "open-clipboard",
    "closed-screenshot", "closed-bluetooth",       "closed-widgets",            "open-game",
    "closed-music-and-widgets", "closed-music-widgets-only", "closed-widgets-many", "closed-download",
    "open-focus-idle",
};

// A file that cannot be opened reads as empty, just like an empty file, so two equal results prove
// something only when one is known to hold data.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The preview mode beside a defaults file of the user's.
class PreviewMode : public test::RealBinarySession {
protected:
    void SetUp() override {
        RealBinarySession::SetUp();
        QDir().mkpath(home.config() + "/tarnwick");
        QFile f(defaultsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when f goes out of scope on return, so a binary started
        // by the test finds the whole text.
        f.write(R"({"closedMediaDisplay": "Only the media", "idleLeftWidgets": ["Date"], "gameHighScore": 41})");
    }
    QString defaultsPath() const { return home.config() + "/tarnwick/defaults.json"; }
    Run render(const QStringList& arguments) { return runToEnd(arguments, 120); }
};

TEST_F(PreviewMode, DrawsTheScenesTheSameOnEveryRunAndLeavesTheUsersSettingsAlone) {
    const QByteArray before = bytesOf(defaultsPath());
    // The test makes neither folder, nor the parent "out" of the first, so a pass needs the binary
    // to create the whole path.
    const QString first = home.path() + "/out/first", second = home.path() + "/second";
    const Run one = render({"--render-preview", first});
    ASSERT_EQ(one.status, 0) << one.error.toStdString();

    QStringList expected;
    for (const QString& name : sceneNames) expected << name + ".png";
    QStringList written = QDir(first).entryList(QDir::Files, QDir::Name);
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(written, sortedExpected);
    for (const QString& file : expected) {
        const QImage image(first + "/" + file);
        EXPECT_EQ(image.size(), QSize(730, 236)) << file.toStdString();
    }
    // The backdrop shows in a corner, the black notch at the top centre.
    const QImage idle(first + "/closed-idle.png");
    // Pictures are 730 by 236, so (2, 230) lies near the bottom left corner and x = 365 is the
    // middle column.
    EXPECT_EQ(idle.pixelColor(2, 230).red(), 41);
    EXPECT_EQ(idle.pixelColor(365, 4), QColor(Qt::black));

    // Each scene is drawn where it settles: the collapsed body as wide as the
    // widths its rows measured, its outer readouts their margin from its edges.
    const auto margins = [](const QImage& image) {
        const auto black = [&](int x) { return image.pixelColor(x, 4) == QColor(Qt::black); };
        // The bounds end both scans when row 4 has no black pixel. Then left is 730 and right is
        // 0, both margins come out as -730, and the lower limit of 6 fails.
        int left = 0, right = image.width() - 1;
        while (left < image.width() && !black(left)) ++left;
        while (right > 0 && !black(right)) --right;
        // Starting each at the opposite edge makes an empty body fail as well: with nothing lit,
        // both margins equal the body's full width, far above 12.
        int firstLit = right, lastLit = left;
        for (int y = 6; y < 26; ++y)
            for (int x = left; x <= right; ++x)
                if (qGray(image.pixel(x, y)) > 90) {
                    firstLit = std::min(firstLit, x);
                    lastLit = std::max(lastLit, x);
                }
        // With the body starting at x = 250 and its first lit pixel at 258, the left margin is 8,
        // inside the accepted 6 to 12.
        return std::pair{firstLit - left, right - lastLit};
    };
    for (const char* scene : {"closed-idle", "closed-widgets", "closed-widgets-many"}) {
        const auto [left, right] = margins(QImage(first + "/" + scene + ".png"));
        EXPECT_GE(left, 6) << scene;
        EXPECT_LE(left, 12) << scene;
        EXPECT_GE(right, 6) << scene;
        EXPECT_LE(right, 12) << scene;
    }
    // The open home page shows the sample agenda and the sample battery.
    const QImage openHome(first + "/open-home.png");
    // Both count pixels by adding up true comparisons. The agenda area is 185 by 140, or 25900
    // pixels, of which more than 200 must be bright.
    int agendaInk = 0, batteryGreen = 0;
    for (int y = 60; y < 200; ++y)
        for (int x = 505; x < 690; ++x) agendaInk += qGray(openHome.pixel(x, y)) > 150;
    for (int y = 8; y < 24; ++y)
        for (int x = 560; x < 670; ++x) {
            const QColor c = openHome.pixelColor(x, y);
            // Red and blue need upper limits because white text is high in green too: (255, 255,
            // 255) fails at red < 120.
            batteryGreen += c.green() > 150 && c.red() < 120 && c.blue() < 140;
        }
    EXPECT_GT(agendaInk, 200);
    EXPECT_GT(batteryGreen, 10);

    ASSERT_EQ(render({"--render-preview", second}).status, 0);
    // Whole files are compared, so nothing that differs between runs, such as the time of day, may
    // reach a picture.
    for (const QString& file : expected)
        EXPECT_EQ(bytesOf(first + "/" + file), bytesOf(second + "/" + file)) << file.toStdString();
    EXPECT_EQ(bytesOf(defaultsPath()), before);
    EXPECT_EQ(QDir(home.config() + "/tarnwick").entryList(QDir::Files), QStringList({"defaults.json"}));
}

TEST_F(PreviewMode, AFolderThatCannotBeMadeEndsWithOneLineAndStatusOne) {
    QFile plain(home.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The parent of the requested folder is a regular file, so no user, whatever their rights, can
    // create a folder below it.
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
    // Only regular files are listed, so the blocking folder open-home.png does not count. An empty
    // list means the pictures written before the failure were removed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

} // namespace
} // namespace tw
