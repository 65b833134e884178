// The real binary's open notch walked through a real AT-SPI registry, tab
// by tab, with a real player playing: every object says what it is and is
// called what a sighted user reads, and pressing "Pause" pauses the player.
#include "support/child_services.h"
#include "support/mpv_player.h"
#include "support/qt_printers.h"
#include "support/real_binary_with_music.h"
#include "support/x11_input.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace tw {
namespace {

// One accessible object, as read from one line of the helper's output. The tree is kept flat, in
// the order the helper printed it, and depth alone records the nesting.
struct Object {
    int depth = 0;
    QString role, name, description, text;
    QStringList states, actions;
    // Empty when the object reports no value, which keeps that case apart from a value of 0.
    std::optional<double> value;
    QRect extents;
    // Indents by two spaces per level and leaves out the parts that are empty, so a printed tree
    // stays short.
    QString line() const {
        QString out = QString(2 * depth, ' ') + role + " \"" + name + "\"";
        if (!description.isEmpty()) out += " (" + description + ")";
        if (!states.isEmpty()) out += " [" + states.join(", ") + "]";
        if (value) out += " value " + QString::number(*value);
        if (!text.isEmpty()) out += " text \"" + text + "\"";
        if (!actions.isEmpty()) out += " actions " + actions.join(", ");
        return out;
    }
};

// Starts the app with a player and reads its accessible tree from outside, through a helper
// process. Tests move the pointer to open the notch, call walkUntil for the state they need, then
// press objects by role and name.
class NotchTree : public test::RealBinaryWithMusic {
protected:
    explicit NotchTree(const QString& screen = QStringLiteral("1920x1080x24"), double scale = 1)
        : RealBinaryWithMusic(screen), scale(scale) {}
    // The first variable makes Qt publish its accessible tree even when no assistive technology
    // has announced itself. The scale is set only when it differs from 1, so the other tests run
    // at Qt's default.
    void launch(const QJsonObject& stored = {}) {
        QProcessEnvironment env;
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        if (scale != 1) env.insert("QT_SCALE_FACTOR", QString::number(scale));
        launchAfterOnboarding(env, stored);
    }
    // Runs the helper beside the app; its standard output, none on failure.
    std::optional<QString> helper(const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(environment);
        // The system's Python, which has the distribution's pyatspi.
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TW_NOTCH_ACCESSIBLE)} + arguments);
        // A helper that hangs is killed after 60 seconds and counts as failed, as does a crash or
        // a nonzero exit code.
        const bool ended = test::waitFor([&] { return p.state() == QProcess::NotRunning; }, 60);
        if (!ended) p.kill();
        p.waitForFinished(2000);
        if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            // Written only on failure and not cleared on success, so the text may stem from an
            // earlier call.
            lastError = QString::fromUtf8(p.readAllStandardError());
            return std::nullopt;
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    std::vector<Object> walk() {
        std::vector<Object> out;
        // A failed helper becomes an empty string, whose single blank line is skipped. The result
        // is then an empty tree, which looks the same as an app that shows nothing; lastError
        // holds the reason.
        for (const QString& line : helper({"walk", "tarnwick"}).value_or(QString()).split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            Object a;
            a.depth = o["depth"].toInt();
            a.role = o["role"].toString();
            a.name = o["name"].toString();
            a.description = o["description"].toString();
            a.text = o["text"].toString();
            for (const auto& s : o["states"].toArray()) a.states << s.toString();
            for (const auto& s : o["actions"].toArray()) a.actions << s.toString();
            if (o.contains("value")) a.value = o["value"].toDouble();
            const QJsonArray e = o["extents"].toArray();
            // Missing extents read as zeros and give an empty rectangle.
            a.extents = QRect(e[0].toInt(), e[1].toInt(), e[2].toInt(), e[3].toInt());
            out.push_back(a);
        }
        return out;
    }
    // Returns the first exact match in walk order, or null. The pointer leads into the given
    // vector, so it must not outlive that tree or be kept across a change to it.
    static const Object* find(const std::vector<Object>& tree, const QString& role, const QString& name) {
        for (const Object& o : tree)
            if (o.role == role && o.name == name) return &o;
        return nullptr;
    }
    // Walks until `ready` holds of the tree (the app answers as it draws).
    std::vector<Object> walkUntil(const std::function<bool(const std::vector<Object>&)>& ready, double seconds = 60) {
        // The last tree is returned even when time runs out, so callers have to check again for
        // what they waited for. Each attempt starts a new helper process and replaces the tree.
        std::vector<Object> tree;
        test::waitFor([&] { return ready(tree = walk()); }, seconds);
        return tree;
    }
    // True means that the helper exited cleanly, not that the app has already reacted. Tests
    // therefore wait for the effect afterwards.
    bool press(const QString& role, const QString& name, const QString& action = {}) {
        QStringList arguments{"press", "tarnwick", role, name};
        if (!action.isEmpty()) arguments << action;
        return helper(arguments).has_value();
    }

    double scale;
    QString lastError;
};

// Writes a rectangle as position and size: x 10, y 20, width 30, height 40 gives "10,20 30x40".
std::string shown(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Goes to standard output, so the log of a failed run shows the tree that the checks saw.
void print(const QString& title, const std::vector<Object>& tree) {
    std::cout << "--- " << title.toStdString() << '\n';
    for (const Object& o : tree) std::cout << o.line().toStdString() << '\n';
}

TEST_F(NotchTree, EachTabReadsWithRolesAndNamesAndPausePausesThePlayer) {
    // The player has to be playing before the app is examined, since the transport button is
    // expected to read "Pause" and not "Play".
    ASSERT_TRUE(test::waitFor([&] { return player->mprisProperty("PlaybackStatus").toString() == "Playing"; }, 10));
    launch();
    // Hovering opens the notch and keeps it open.
    pointer->moveTo(QPoint(960, 12));
    // Waits for the three objects together, so that a half-drawn notch is not taken for the
    // finished Home tab.
    std::vector<Object> home = walkUntil([](const std::vector<Object>& t) {
        const Object* pause = find(t, "push button", "Pause");
        return pause && find(t, "page tab", "Home") && find(t, "slider", "Position");
    });
    print("Home", home);
    // Stops the test here because the button is dereferenced further down. The message carries
    // both the helper's error and the app's own output.
    ASSERT_NE(find(home, "push button", "Pause"), nullptr) << lastError.toStdString() << app.readAll().toStdString();
    for (const char* name : {"Previous track", "Next track", "Settings", "Open the playing app"})
        EXPECT_NE(find(home, "push button", name), nullptr) << name;
    const Object* homeTab = find(home, "page tab", "Home");
    ASSERT_NE(homeTab, nullptr);
    EXPECT_TRUE(homeTab->states.contains("selected"));
    EXPECT_NE(find(home, "page tab list", ""), nullptr);
    EXPECT_NE(find(home, "panel", "Notch"), nullptr);
    const Object* position = find(home, "slider", "Position");
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->value.has_value());
    // The title as the marquee shows it.
    EXPECT_NE(find(home, "label", "silence.wav"), nullptr);
    // Where the panel shows at the top of the screen.
    const Object* pause = find(home, "push button", "Pause");
    EXPECT_TRUE(QRect(0, 0, 1920, 300).contains(pause->extents)) << shown(pause->extents);
    EXPECT_GT(pause->extents.width(), 10);

    // The names are copied first, as each press below changes the tabs' state and needs a new
    // walk.
    QStringList tabs;
    for (const Object& o : home)
        if (o.role == "page tab") tabs << o.name;
    // With Home alone the loop would skip its only entry and check nothing.
    EXPECT_GE(tabs.size(), 2);
    for (const QString& tab : tabs) {
        if (tab == "Home") continue;
        ASSERT_TRUE(press("page tab", tab)) << lastError.toStdString();
        const std::vector<Object> tree = walkUntil([&](const std::vector<Object>& t) {
            const Object* chip = find(t, "page tab", tab);
            return chip && chip->states.contains("selected");
        });
        print(tab, tree);
        const Object* chip = find(tree, "page tab", tab);
        // Looked up again because walkUntil may have run out of time with the tab still
        // unselected.
        ASSERT_TRUE(chip && chip->states.contains("selected")) << tab.toStdString();
        for (const Object& o : tree) {
            // The panel's window is the shell's.
            if (o.depth == 0) continue;
            const std::string where = (tab + ": " + o.line()).toStdString();
            EXPECT_NE(o.role, "unknown") << where;
            EXPECT_NE(o.role, "filler") << where;
            // Whatever the keyboard can reach needs a name; a name made only of spaces counts as
            // none. Objects that can't take focus may go without.
            if (o.states.contains("focusable")) {
                EXPECT_FALSE(o.name.trimmed().isEmpty()) << where;
            }
        }
        if (tab == "Focus") {
            EXPECT_NE(find(tree, "push button", "Start a focus session"), nullptr);
        }
    }

    // The loop ends on some other tab, so Home is selected again to bring the transport buttons
    // back.
    ASSERT_TRUE(press("page tab", "Home")) << lastError.toStdString();
    walkUntil([](const std::vector<Object>& t) { return find(t, "push button", "Pause") != nullptr; });
    ASSERT_TRUE(press("push button", "Pause")) << lastError.toStdString();
    // Asks the player itself over MPRIS, so a button that merely changed its label would not pass.
    EXPECT_TRUE(test::waitFor([&] { return player->mprisProperty("PlaybackStatus").toString() == "Paused"; }, 10));
    // And the control now says what it does next.
    EXPECT_FALSE(walkUntil([](const std::vector<Object>& t) { return find(t, "push button", "Play") != nullptr; }).empty());
    const std::vector<Object> after = walk();
    // This lookup decides whether the label changed; the wait above returns a tree in either case.
    EXPECT_NE(find(after, "push button", "Play"), nullptr);
}

// What the screen shows of a tile and of the focus ring, the tree says: a
// pinned entry is described as pinned, each entry's menu is a set of named
// actions that act, and the running session's ring tells the time left.
TEST_F(NotchTree, TilesOfferTheirMenusActionsAndTheRingTellsTheTimeLeft) {
    // Three entries with one pinned give a tile of each kind to compare.
    launch({{"clipboardTextHistory", QJsonArray{"alpha entry", "beta entry", "gamma entry"}},
            {"clipboardPinned", QJsonArray{"alpha entry"}}});
    pointer->moveTo(QPoint(960, 12));
    ASSERT_FALSE(walkUntil([](const std::vector<Object>& t) { return find(t, "page tab", "Clipboard"); }).empty())
        << lastError.toStdString();
    ASSERT_TRUE(press("page tab", "Clipboard")) << lastError.toStdString();
    const std::vector<Object> clipboard =
        walkUntil([](const std::vector<Object>& t) { return find(t, "list item", "gamma entry"); });
    print("Clipboard", clipboard);
    const Object* alpha = find(clipboard, "list item", "alpha entry");
    const Object* gamma = find(clipboard, "list item", "gamma entry");
    // Both pointers lead into the clipboard tree, which stays untouched while later walks fill
    // vectors of their own.
    ASSERT_TRUE(alpha && gamma);
    EXPECT_EQ(alpha->description, "Pinned");
    EXPECT_TRUE(gamma->description.isEmpty());
    // The pinned tile offers "Unpin" where the unpinned one offers "Pin".
    for (const char* action : {"Copy", "Unpin", "Send to Shelf", "Remove"})
        EXPECT_TRUE(alpha->actions.contains(action)) << action;
    EXPECT_TRUE(gamma->actions.contains("Pin"));

    ASSERT_TRUE(press("list item", "gamma entry", "Remove")) << lastError.toStdString();
    // An empty tree from a failed walk would also end this wait. The checks that alpha and beta
    // are still there rule that out, and show that only the chosen entry went.
    const std::vector<Object> after =
        walkUntil([](const std::vector<Object>& t) { return !find(t, "list item", "gamma entry"); });
    EXPECT_EQ(find(after, "list item", "gamma entry"), nullptr);
    EXPECT_NE(find(after, "list item", "alpha entry"), nullptr);
    EXPECT_NE(find(after, "list item", "beta entry"), nullptr);

    ASSERT_TRUE(press("page tab", "Focus")) << lastError.toStdString();
    walkUntil([](const std::vector<Object>& t) { return find(t, "push button", "Start a focus session"); });
    ASSERT_TRUE(press("push button", "Start a focus session")) << lastError.toStdString();
    // Starting a session renames the button, and the new name marks the moment when its
    // description can be read.
    const std::vector<Object> session =
        walkUntil([](const std::vector<Object>& t) { return find(t, "push button", "Stop the focus session"); });
    print("Focus, during a session", session);
    const Object* ring = find(session, "push button", "Stop the focus session");
    ASSERT_NE(ring, nullptr);
    // Minutes take one or more digits and seconds exactly two: "24:59 left" matches, "4:5 left"
    // does not.
    EXPECT_TRUE(QRegularExpression("^\\d+:\\d\\d left$").match(ring->description).hasMatch())
        << ring->description.toStdString();
}

// Twice the scale on a 4K screen: a reader finds each object where the
// screen shows it, in the X server's pixels.
class NotchTreeAtTwice : public NotchTree {
protected:
    // 3840 by 2160 pixels at scale 2 leaves 1920 by 1080 points, the same layout space as the
    // default screen.
    NotchTreeAtTwice() : NotchTree(QStringLiteral("3840x2160x24"), 2) {}
    // The notch panel: override-redirect, 730 points wide at the top edge.
    QRect panel() const {
        // Geometry comes in pixels, so 730 points at scale 2 are 1460 wide. Without a match the
        // result is an empty rectangle, which the test has to rule out before comparing.
        for (unsigned w : pointer->topLevels())
            if (pointer->overrideRedirect(w) && pointer->geometry(w).width() == 1460) return pointer->geometry(w);
        return {};
    }
};

TEST_F(NotchTreeAtTwice, ObjectsShowWhereTheScreenDrawsThem) {
    ASSERT_TRUE(test::waitFor([&] { return player->mprisProperty("PlaybackStatus").toString() == "Playing"; }, 10));
    launch();
    // The pointer also moves in pixels: 1920 is the middle of the 3840-pixel width.
    pointer->moveTo(QPoint(1920, 20));
    const std::vector<Object> home =
        walkUntil([](const std::vector<Object>& t) { return find(t, "push button", "Pause") != nullptr; });
    const Object* notch = find(home, "panel", "Notch");
    const Object* pause = find(home, "push button", "Pause");
    ASSERT_TRUE(notch && pause) << lastError.toStdString();
    const QRect window = panel();
    ASSERT_FALSE(window.isEmpty());
    // The match is exact. Extents reported in points would be 730 wide against the window's 1460
    // and fail.
    EXPECT_TRUE(notch->extents == window) << shown(notch->extents) << " against the window's " << shown(window);
    EXPECT_TRUE(window.contains(pause->extents)) << shown(pause->extents) << " outside " << shown(window);
    // The transport button is drawn about 32 points (64 pixels) wide.
    EXPECT_GT(pause->extents.width(), 40);
}

} // namespace
} // namespace tw
