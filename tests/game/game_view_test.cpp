/*
 * Hosts the game's view in a TestHost on a manual queue and checks it through tags, texts, symbols
 * and accessibility names. The fixture's game, settings and pointer are shared by the hosts it
 * makes, so a click or a hidden board in one host acts on the same game as the others. Tests that
 * change state directly ask for a rebuild and advance the host before they look again. The last
 * test paints into an image and samples pixels instead.
 */
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "feeds/pointer_moves.h"
#include "game/breakout_game.h"
#include "game/game_view.h"
#include "platform/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"
#include "support/test_host.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>

namespace tw {
namespace {

using namespace ui;

// Keeps observers by name, so a second one under the same name replaces the first. Tests call a
// stored observer themselves to move the pointer.
struct RecordingPointer final : PointerMoves {
    std::map<QString, MoveObserver> observers;
    void setMoveObserver(const QString& name, MoveObserver observer) override { observers[name] = std::move(observer); }
    void removeMoveObserver(const QString& name) override { observers.erase(name); }
};

// The open notch's game tab: about 650 x 150 points.
constexpr QSizeF tabSize{650, 150};

class GameViewTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    BreakoutGame game{settings, 11};
    RecordingPointer pointer;
    bool showing = true;

    std::unique_ptr<TestHost> makeHost() {
        auto host = std::make_unique<TestHost>(
            queue,
            [this](BuildContext& ctx) {
                // The shift of 100 points makes screen coordinates differ from the view's own, so
                // a frame reported without this mapping would be noticed.
                return zstack({when(showing, GameView::body({game, settings, pointer,
                                                              [](QRectF r) { return r.translated(100, 0); }},
                                                             ctx))});
            },
            tabSize);
        host->render(); // the first frame lays out the board
        host->advance(0.02);
        return host;
    }
    void setShowing(TestHost& host, bool on) {
        showing = on;
        // `showing` is a plain variable the host knows nothing about, so the rebuild has to be
        // requested.
        host.host().setNeedsRebuild();
        host.advance(0.02);
    }
};

TEST_F(GameViewTest, ShowingAddsOneObserverPerBoardAndHidingRemovesItAndPauses) {
    auto first = makeHost();
    auto second = makeHost();
    // Both boards show the same game, yet each needs a name of its own here, or the map would hold
    // one entry.
    EXPECT_EQ(pointer.observers.size(), 2u);
    setShowing(*first, false);
    setShowing(*second, false);
    EXPECT_TRUE(pointer.observers.empty());
    EXPECT_TRUE(game.state().isPaused);
    // Hiding clears the clock as well, so time spent hidden cannot count as a frame later.
    EXPECT_FALSE(game.state().lastUpdate.has_value());

    // Flushed first, so that the tail read below includes the lines just logged.
    DiagnosticLog::flush();
    const QString log = DiagnosticLog::tail(4096);
    EXPECT_TRUE(log.contains("[game] board shown, paused=false level=1"));
    EXPECT_TRUE(log.contains("[game] board hidden at score 0"));
}

TEST_F(GameViewTest, FramesRunOnlyWhileTheBoardShowsAndMoves) {
    auto host = makeHost();
    EXPECT_TRUE(host->host().isAnimating());

    host->clickOn("game.board"); // serve
    host->clickOn("game.board"); // pause
    host->render();
    host->advance(0.05);
    EXPECT_EQ(game.overlayTitle(), QString("Paused"));
    EXPECT_TRUE(host->exists("game.overlay"));
    EXPECT_FALSE(host->host().isAnimating());
    // A view that kept asking for frames while paused would add work to the queue, so the count
    // may not grow during this second.
    const int pendingWhilePaused = queue.pendingCount();
    host->advance(1.0);
    EXPECT_LE(queue.pendingCount(), pendingWhilePaused);

    host->clickOn("game.board"); // resume
    EXPECT_TRUE(host->host().isAnimating());
    setShowing(*host, false);
    host->advance(0.1);
    EXPECT_FALSE(host->host().isAnimating());
}

TEST_F(GameViewTest, TheBoardReportsItsScreenFrameSoThePointerSteers) {
    auto host = makeHost();
    const QRectF board = host->frame("game.board");
    EXPECT_EQ(game.state().boardScreenFrame, board.translated(100, 0));
    ASSERT_EQ(pointer.observers.size(), 1u);
    // A quarter of the way across the board in screen coordinates has to come out as a quarter of
    // the game's own board width.
    pointer.observers.begin()->second({100 + board.left() + board.width() * 0.25, 0});
    EXPECT_NEAR(*game.state().pointerX, game.state().boardSize.width() * 0.25, 1e-6);
}

TEST_F(GameViewTest, HeaderAndOverlayFollowTheGame) {
    settings.set(key::gameHighScore, 120);
    // The fixture's game was built before the best score was set, so this test makes one
    // afterwards.
    BreakoutGame withBest(settings, 2);
    auto host = std::make_unique<TestHost>(
        queue, [&](BuildContext& ctx) { return GameView::body({withBest, settings, pointer, {}}, ctx); }, tabSize);
    EXPECT_TRUE(host->texts().contains("Vuzed Arezudaz"));
    EXPECT_TRUE(host->texts().contains("L1"));
    EXPECT_TRUE(host->texts().contains("120"));
    EXPECT_EQ(host->symbols().count("heart.fill"), 3);
    // Heard in words: "L1" and a row of hearts say nothing to a listener.
    const auto heard = [&](const char* tag) { return host->find(tag)->data().accessibility->name; };
    EXPECT_EQ(heard("game.level"), "Level 1");
    EXPECT_EQ(heard("game.lives"), "3 lives");
    EXPECT_EQ(heard("game.score"), "Score 0");
    EXPECT_EQ(heard("game.best"), "Best 120");

    // Edited directly instead of losing three balls, so the rebuild below is what brings the new
    // state on screen.
    withBest.editState().lives = 0;
    withBest.editState().phase = BreakoutGame::Phase::over;
    host->host().setNeedsRebuild();
    host->advance(0.02);
    EXPECT_EQ(host->symbols().count("heart.fill"), 0);
    EXPECT_EQ(heard("game.lives"), "0 lives");
    EXPECT_TRUE(host->texts().contains("Game over — 0"));
    EXPECT_TRUE(host->texts().contains("Click to play again"));
}

// The button goes to the timer with the tab switch's animation: what the
// switch changes moves there instead of jumping.
TEST_F(GameViewTest, FocusBlockOffersTheTimer) {
    // Declared before the host, because its builder and the button's action refer to these
    // variables.
    int shown = 0;
    bool onTimer = false;
    TestHost host(queue,
                  [&](BuildContext& c) {
                      return vstack({when(!onTimer, gameBlockedDuringFocus(c, "12 min", Animation::easeInOut(0.4), [&] {
                                         ++shown;
                                         onTimer = true;
                                     })),
                                     color(Qt::white).frame(onTimer ? 200 : 100, 4).testTag("page")});
                  },
                  tabSize);
    EXPECT_TRUE(host.texts().contains("Not while you're focusing"));
    EXPECT_TRUE(host.texts().contains("Vuzed Arezudaz comes back in 12 min."));
    EXPECT_TRUE(host.symbols().contains("cup.and.saucer.fill"));
    host.clickOn("game.blocked.timer");
    EXPECT_EQ(shown, 1);
    // Half of the 0.4 s animation: easing from 100 to 200 should be near 150, and the wide limits
    // only rule out a jump or no movement.
    host.advance(0.2);
    const double halfway = host.frame("page").width();
    EXPECT_GT(halfway, 110);
    EXPECT_LT(halfway, 190);
    // Now 0.5 s in all, past the end of the animation, so the width is exact.
    host.advance(0.3);
    EXPECT_EQ(host.frame("page").width(), 200);
}

TEST_F(GameViewTest, DrawsAGameInPlay) {
    game.playForPreview(3, 0);
    // The image has the size of the preview board, so board coordinates serve directly as pixel
    // positions further down.
    QImage image(646, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    GameView::draw(game, settings, painter, QRectF(0, 0, 646, 128));
    painter.end();
    // With the variable set, the test also saves the board and the whole tab as pictures. The game
    // is paused for the tab's picture and released afterwards.
    if (const QByteArray out = qgetenv("TARNWICK_GAME_PNG"); !out.isEmpty()) {
        image.save(QString::fromLocal8Bit(out));
        game.editState().isPaused = true;
        TestHost tab(queue, [&](BuildContext& ctx) { return GameView::body({game, settings, pointer, {}}, ctx); },
                     tabSize, std::make_shared<QtTextMeasurer>());
        QImage whole(tabSize.toSize() * 2, QImage::Format_ARGB32_Premultiplied);
        // The image has 1300 x 300 pixels; the ratio of 2 lets the tab paint in its 650 x 150
        // points and fill it.
        whole.setDevicePixelRatio(2);
        whole.fill(Qt::black);
        QPainter p(&whole);
        tab.host().render(p);
        p.end();
        whole.save(QString::fromLocal8Bit(out) + ".tab.png");
        game.editState().isPaused = false;
    }
    // A surviving brick of the bottom row shows its colour; the paddle the accent.
    const auto& bricks = game.state().bricks;
    ASSERT_FALSE(bricks.empty());
    const QColor brick = image.pixelColor(bricks.back().frame.center().toPoint());
    // The image started black, so a channel sum above 200 means a brick was painted there.
    EXPECT_GT(brick.blue() + brick.green() + brick.red(), 200);
    // The paddle's middle lies 7 points above the bottom edge, at y 121.
    const QPoint paddle(int(game.state().paddleCenterX), 128 - 7);
    EXPECT_NE(image.pixelColor(paddle), QColor(Qt::black));
}

} // namespace
} // namespace tw
