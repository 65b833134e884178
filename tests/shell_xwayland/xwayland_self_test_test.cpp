// The app's self test on the Wayland desktop: its hover checks move the
// pointer as a user's mouse does, and say SKIP where XWayland does not let
// them, never FAIL for the desktop nor PASS for what did not happen.
#include "platform/qt/compositor_work_areas.h"
#include "support/real_binary_session.h"
#include "support/waybar.h"
#include "xwayland_desktop.h"

#include <QRegularExpression>
#include <cstdio>
#include <optional>

namespace tw::test {
namespace {

class XWaylandSelfTest : public RealBinarySession {
protected:
    void SetUp() override {
        REQUIRE_XWAYLAND_DESKTOP();
        RealBinarySession::SetUp();
        environment.insert("DISPLAY", xwaylandDesktop->xDisplay());
        pointer.emplace(*xwaylandDesktop, QStringLiteral(VIRTUAL_POINTER));
        ASSERT_TRUE(pointer->isReady());
        ASSERT_TRUE(pointer->moveTo(100, 900));
    }
    // The verdict of the check `name`: "PASS", "FAIL", "SKIP", or empty when not printed.
    static QString verdict(const QString& out, const QString& name) {
        const QRegularExpression line("^\\[(PASS|FAIL|SKIP)\\] " + QRegularExpression::escape(name) + "(  \\(|$)",
                                      QRegularExpression::MultilineOption);
        return line.match(out).captured(1);
    }
    std::optional<VirtualPointer> pointer;
};

TEST_F(XWaylandSelfTest, TheHoverChecksJudgeOnlyWhatThePointerDid) {
    const Run run = runToEnd({"--self-test"}, 90);
    ASSERT_FALSE(run.output.isEmpty()) << run.error.toStdString();
    const QString& out = run.output;
    const QString registers = verdict(out, "pointer inside the notch registers as hovering");
    const QString opens = verdict(out, "hovering opens the notch");
    const QString grows = verdict(out, "the open notch grows to its full size");
    const QString clears = verdict(out, "pointer leaving clears hover");
    const QString closes = verdict(out, "leaving closes the notch");
    for (const QString& v : {registers, opens, grows, clears, closes})
        EXPECT_TRUE(v == "PASS" || v == "SKIP") << out.toStdString();
    // What follows from a step that did not happen is not judged.
    if (registers != "PASS") {
        EXPECT_EQ(opens, "SKIP");
    }
    if (opens != "PASS") {
        EXPECT_EQ(grows, "SKIP");
        EXPECT_EQ(closes, "SKIP") << "the notch cannot close on a leave if it never opened";
    }
    if (clears != "PASS") {
        EXPECT_EQ(closes, "SKIP");
    }
    std::printf("hover: %s, opens: %s, leave: %s, closes: %s\n", qPrintable(registers), qPrintable(opens),
                qPrintable(clears), qPrintable(closes));
}

// A bar on the compositor's top layer: sway tells of the room it takes only
// over its socket, after the panel was first placed at the top. The panel
// is judged where it comes to rest, below the bar, not on that first frame.
TEST_F(XWaylandSelfTest, ThePanelIsJudgedBelowTheBarWhereItComesToRest) {
    ASSERT_TRUE(Waybar::isInstalled()) << "needs waybar (make deps installs it)";
    const int height = 34;
    Waybar bar(*xwaylandDesktop, height);
    ASSERT_TRUE(bar.isShown());
    CompositorWorkAreas areas(xwaylandDesktop->ipcSocket());
    ASSERT_TRUE(waitFor([&] {
        return areas.hasAnswered() && !areas.areas().empty() && areas.areas().front().top() == height;
    }, 10));
    environment.insert("SWAYSOCK", xwaylandDesktop->ipcSocket());
    const Run run = runToEnd({"--self-test"}, 90);
    const QString& out = run.output;
    EXPECT_EQ(verdict(out, "panel hangs from the desktop's top panel"), "PASS") << out.toStdString();
    EXPECT_TRUE(out.contains("[PASS] panel hangs from the desktop's top panel  (panel top 34.0 vs top panel bottom 34.0)"))
        << out.toStdString();
    EXPECT_EQ(verdict(out, "panel is flush with the top of the display"), "");
}

} // namespace
} // namespace tw::test
