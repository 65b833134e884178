/*
 * Plays BreakoutGame without a window by calling advance() with made-up times and board sizes,
 * then reads the resulting state. The first advance() with a usable size lays out the bricks, so
 * tests do that before they place balls, powerups or bricks through editState(). Time passes only
 * through the calls, and a fixed seed makes random choices repeatable. The best score travels
 * through Settings on an in-memory store, which lets tests check what the game records.
 */
#include "core/settings.h"
#include "game/breakout_game.h"
#include "support/memory_defaults_store.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tw {
namespace {

using Phase = BreakoutGame::Phase;
using Kind = BreakoutGame::PowerupKind;
constexpr QSizeF board = BreakoutGame::previewBoardSize; // 646 x 128
constexpr double frame = 1.0 / 60;

class BreakoutGameTest : public ::testing::Test {
protected:
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    // Built from the two members above, so they have to be declared first.
    Settings settings{store, notifications};

    BreakoutGame laidOut(std::uint64_t seed = 7) {
        BreakoutGame game(settings, seed);
        game.advance(0, board);
        return game;
    }
    // Runs frames of 1/60 s from `t`, returning the time reached.
    static double run(BreakoutGame& game, double t, int frames, QSizeF size = board) {
        // The time grows before the call, so the first frame lands 1/60 s after `t`. Passing the
        // returned time to the next run keeps the steps even.
        for (int i = 0; i < frames; ++i) game.advance(t += frame, size);
        return t;
    }
    // One running ball at `position` with `velocity`, nothing else moving.
    static void placeBall(BreakoutGame& game, QPointF position, QPointF velocity) {
        auto& s = game.editState();
        // Setting the phase skips the serve countdown. The assignment below replaces the whole
        // ball list, while the paddle and bricks stay as they were.
        s.phase = Phase::running;
        s.balls = {{position, velocity}};
    }
};

TEST_F(BreakoutGameTest, FirstLayoutBuildsTheLevelAndRestsTheBallOnThePaddle) {
    BreakoutGame game = laidOut();
    const auto& s = game.state();
    ASSERT_EQ(s.bricks.size(), 56u);
    // 14 columns share the width left by 45 points of spacing: a margin of 3 on both sides and 13
    // gaps of 3. Each brick is about 42.9 wide.
    EXPECT_NEAR(s.bricks[0].frame.width(), (646.0 - 45) / 14, 1e-9);
    EXPECT_EQ(s.bricks[0].frame.topLeft(), QPointF(3, 4));
    // Brick 14 is the first of the second row: rows start 13 points apart, at 4 and then 17.
    EXPECT_DOUBLE_EQ(s.bricks[14].frame.y(), 17);
    EXPECT_EQ(s.bricks[0].hitPoints, 1);
    ASSERT_EQ(s.balls.size(), 1u);
    EXPECT_EQ(s.balls[0].position, QPointF(323, 112.5));
    EXPECT_EQ(s.phase, Phase::serving);
}

TEST_F(BreakoutGameTest, LevelsSetRowsHitPointsAndSpeed) {
    struct Case { std::int64_t level; std::size_t bricks; int topHitPoints; double speed; };
    // Rows of 14 grow from 4 to 5 to 6 and stop there. Speed is 215 plus 20 per level after the
    // first, capped at 400: level 10 gives 215 + 9 * 20 = 395, and level 11 would give 415.
    for (const Case c : {Case{1, 56, 1, 215}, Case{2, 70, 2, 235}, Case{3, 84, 2, 255}, Case{10, 84, 2, 395},
                         Case{11, 84, 2, 400}, Case{30, 84, 2, 400}}) {
        BreakoutGame game(settings, 1);
        // The level is set before the first advance(), so the layout builds that level's bricks.
        game.editState().level = c.level;
        game.advance(0, board);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(game.state().bricks.size(), c.bricks);
        EXPECT_EQ(game.state().bricks.front().hitPoints, c.topHitPoints);
        EXPECT_EQ(game.state().bricks.back().hitPoints, 1);
        EXPECT_DOUBLE_EQ(game.ballSpeed(), c.speed);
        game.editState().slowTimeLeft = 1;
        EXPECT_DOUBLE_EQ(game.ballSpeed(), c.speed * 0.66);
    }
}

TEST_F(BreakoutGameTest, ServesAfterTheCountdownOrAtOnceOnAClick) {
    BreakoutGame game = laidOut();
    double t = run(game, 0, 90); // 1.5 s
    EXPECT_EQ(game.state().phase, Phase::serving);
    // Seven more frames bring the total to 97, about 1.62 s, so the countdown ends somewhere
    // between 1.5 s and that.
    run(game, t, 7);
    ASSERT_EQ(game.state().phase, Phase::running);
    const QPointF v = game.state().balls[0].velocity;
    EXPECT_NEAR(std::hypot(v.x(), v.y()), 215, 1e-6);
    // The y axis points down, so -90 degrees is straight up and the serve may lean 25 degrees to
    // either side.
    const double degrees = std::atan2(v.y(), v.x()) * 180 / M_PI;
    EXPECT_GE(degrees, -115 - 1e-9);
    EXPECT_LE(degrees, -65 + 1e-9);

    BreakoutGame clicked = laidOut();
    clicked.primaryAction();
    EXPECT_EQ(clicked.state().phase, Phase::running);
}

TEST_F(BreakoutGameTest, LateFramesMoveOneStepAndAResumedFrameNone) {
    BreakoutGame game = laidOut();
    placeBall(game, {300, 90}, {0, -215});
    game.advance(0.2, board);
    // 0.2 s have passed since the last frame, but one step covers at most 1/30 s: 215 / 30 is
    // about 7.2 points, where the full gap would carry the ball 43.
    EXPECT_NEAR(game.state().balls[0].position.y(), 90 - 215.0 / 30, 1e-6);

    game.primaryAction(); // pause
    game.advance(0.3, board);
    game.primaryAction(); // resume: the clock restarts
    const QPointF before = game.state().balls[0].position;
    // The 4.7 s since the paused frame must not count as play. This frame only sets the clock; the
    // next one moves the ball.
    game.advance(5.0, board);
    EXPECT_EQ(game.state().balls[0].position, before);
    game.advance(5.0 + frame, board);
    EXPECT_NE(game.state().balls[0].position, before);
}

TEST_F(BreakoutGameTest, ABrickHitScoresAndRecordsTheBestAtOnce) {
    BreakoutGame game = laidOut();
    // Changed after the layout, so the board keeps the 56 bricks of level 1 while the game counts
    // as level 3.
    game.editState().level = 3;
    game.advance(0, board); // same size: no new layout
    const QRectF target = game.state().bricks.back().frame; // bottom row, 1 hit point
    // With a radius of 3.5 the ball starts 1.5 below the brick, and a frame at 215 covers about
    // 3.6, so the first frame already hits.
    placeBall(game, {target.center().x(), target.bottom() + 5}, {0, -215});
    run(game, 0, 2);
    EXPECT_EQ(game.state().score, 14);
    EXPECT_EQ(game.state().bricks.size(), 55u);
    EXPECT_GT(game.state().balls[0].velocity.y(), 0); // bounced down
    ASSERT_EQ(game.state().powerups.size(), 1u);     // every broken brick drops one
    EXPECT_EQ(game.state().particles.size(), 9u);
    EXPECT_EQ(settings.get(key::gameHighScore), 14);
}

TEST_F(BreakoutGameTest, ATwoHitBrickIsDamagedFirst) {
    BreakoutGame game(settings, 3);
    game.editState().level = 2;
    game.advance(0, board);
    auto& s = game.editState();
    // Bricks are stored row by row from the top, so the first 14 are the top row.
    s.bricks.erase(s.bricks.begin() + 14, s.bricks.end()); // only the 2-hit top row left
    const QRectF target = s.bricks[5].frame;
    placeBall(game, {target.center().x(), target.bottom() + 4}, {0, -215});
    run(game, 0, 1);
    // Damage alone pays 5 points and throws 4 particles. The brick stays in the list, so index 5
    // still names it, and no powerup falls.
    EXPECT_EQ(game.state().score, 5);
    EXPECT_EQ(game.state().bricks[5].hitPoints, 1);
    EXPECT_EQ(game.state().particles.size(), 4u);
    EXPECT_TRUE(game.state().powerups.empty());
}

TEST_F(BreakoutGameTest, CollisionsSetTheDirectionTowardsTheBallsSide) {
    struct Case {
        const char* name;
        QPointF offsetFromBrickCentre; // where the ball's centre sits after the move
        QPointF velocity;
        QPointF expectedSigns; // sign of the new velocity
    };
    // Sub-steps of at most 3.5 points: the ball is placed so its first move lands it overlapping the brick.
    for (const Case c : {Case{"from below", {0, 7.5}, {0, -215}, {0, 1}},
                         Case{"from above", {0, -7.5}, {0, 215}, {0, -1}},
                         Case{"left side", {-23, 0}, {215, 0.1}, {-1, 1}},
                         Case{"right side", {23, 0}, {-215, 0.1}, {1, 1}},
                         Case{"corner: wider overlap is vertical", {-22, 8}, {1, -1}, {1, 1}}}) {
        SCOPED_TRACE(c.name);
        BreakoutGame game = laidOut();
        auto& s = game.editState();
        // Two hit points let the brick survive the hit; breaking the only brick would clear the
        // level and replace the ball.
        const BreakoutGame::Brick brick{QRectF(300, 50, 40, 10), 2, 3};
        s.bricks = {brick};
        placeBall(game, brick.frame.center() + c.offsetFromBrickCentre, c.velocity);
        // Such a short frame moves the ball by less than 0.4 points, so the placed offset still
        // decides the side.
        game.advance(1.0 / 600, board);
        const QPointF v = game.state().balls[0].velocity;
        // An expected sign of 0 leaves the sideways direction unchecked.
        if (c.expectedSigns.x() != 0) {
            EXPECT_EQ(v.x() > 0, c.expectedSigns.x() > 0);
        }
        EXPECT_EQ(v.y() > 0, c.expectedSigns.y() > 0);
        EXPECT_EQ(game.state().bricks[0].hitPoints, 1);
    }
}

TEST_F(BreakoutGameTest, WallsAndPaddleEdges) {
    {
        SCOPED_TRACE("a ball along the left wall keeps off it and is steered steeper");
        BreakoutGame game = laidOut();
        game.editState().bricks.clear();
        game.editState().bricks.push_back({QRectF(600, 4, 10, 10), 1, 0}); // keep the level going
        placeBall(game, {3.6, 60}, {-215, -1});
        game.advance(frame, board);
        const auto& ball = game.state().balls[0];
        EXPECT_GE(ball.position.x(), 3.5);
        EXPECT_GT(ball.velocity.x(), 0);
        // Each sub-step lifts the vertical share back to 0.32 before rescaling to the speed.
        const double share = std::abs(ball.velocity.y()) / 215;
        // Near-horizontal flight lifted to a vertical share of 0.32 has length 1.05, and rescaling
        // leaves about 0.305. Further sub-steps bring it closer to 0.32, hence the two bounds.
        EXPECT_GE(share, 0.32 / std::hypot(1.0, 0.32) - 1e-9);
        EXPECT_LE(share, 0.32 + 1e-9);
    }
    struct Edge { double offset; double expectedDegrees; bool bounces; };
    // The bounce angle is -90 plus 60 degrees times the offset in half paddles, held between -150
    // and -30. Half a paddle is about 42 points, so 1.1 lies 4.2 past the edge and is still
    // caught, while 1.2 lies 8.4 past and misses.
    for (const Edge e : {Edge{0, -90, true}, Edge{1, -30, true}, Edge{-1, -150, true}, Edge{1.1, -30, true},
                         Edge{1.2, 0, false}}) {
        SCOPED_TRACE(e.offset);
        BreakoutGame game = laidOut();
        game.editState().bricks = {{QRectF(600, 4, 10, 10), 1, 0}};
        const double half = game.paddleWidth() / 2;
        const double paddleTop = 128 - 7 - 2.5;
        // The ball's lower edge starts 1 point above the paddle, and 215 / 200 = 1.075 just
        // crosses that gap.
        placeBall(game, {323 + e.offset * half, paddleTop - 3.5 - 1}, {0, 215});
        game.advance(1.0 / 200, board);
        ASSERT_EQ(game.state().balls.size(), 1u);
        const QPointF v = game.state().balls[0].velocity;
        if (e.bounces) EXPECT_NEAR(std::atan2(v.y(), v.x()) * 180 / M_PI, e.expectedDegrees, 1e-6);
        else EXPECT_GT(v.y(), 0);
    }
}

TEST_F(BreakoutGameTest, LosingBallsCostsLivesUntilGameOver) {
    BreakoutGame game = laidOut();
    game.editState().score = 40;
    placeBall(game, {100, 127}, {0, 215});
    // Moves the paddle well away from x 100, so the ball cannot be caught.
    game.editState().paddleCenterX = 500;
    double t = run(game, 0, 3);
    EXPECT_EQ(game.state().lives, 2);
    EXPECT_EQ(game.state().phase, Phase::serving);
    EXPECT_EQ(game.state().banner, QString("2 left"));
    EXPECT_GT(game.state().serveCountdown, 1.5);

    game.editState().lives = 1;
    placeBall(game, {100, 127}, {0, 215});
    run(game, t, 3);
    EXPECT_EQ(game.state().phase, Phase::over);
    EXPECT_EQ(game.overlayTitle(), QString("Game over — 40"));
    // The score was set by hand and no brick was hit, so this best must be stored while balls are
    // being lost.
    EXPECT_EQ(settings.get(key::gameHighScore), 40);

    game.primaryAction(); // a new game; the best stays
    EXPECT_EQ(game.state().phase, Phase::serving);
    EXPECT_EQ(game.state().score, 0);
    EXPECT_EQ(game.state().lives, 3);
    EXPECT_EQ(game.state().bricks.size(), 56u);
    EXPECT_EQ(game.state().highScore, 40);
}

TEST_F(BreakoutGameTest, ClearingTheLevelServesTheNextOne) {
    BreakoutGame game = laidOut();
    auto& s = game.editState();
    s.bricks = {{QRectF(300, 50, 40, 10), 1, 3}};
    s.wideTimeLeft = 5;
    // The brick ends at y 60 and the ball's upper edge is at 59.5, so they already touch and one
    // frame breaks it.
    placeBall(game, {320, 63}, {0, -215});
    run(game, 0, 1);
    EXPECT_EQ(game.state().level, 2);
    EXPECT_EQ(game.state().phase, Phase::serving);
    EXPECT_EQ(game.state().bricks.size(), 70u);
    EXPECT_EQ(game.state().banner, QString("Level 2"));
    EXPECT_GT(game.state().wideTimeLeft, 0); // carried over
}

TEST_F(BreakoutGameTest, LastLifeAndLastBrickInOneFrameEndTheGame) {
    BreakoutGame game = laidOut();
    auto& s = game.editState();
    s.lives = 1;
    s.paddleCenterX = 600;
    // The ball breaks a brick low on the board and leaves it within the same frame.
    s.bricks = {{QRectF(300, 125, 40, 10), 1, 3}};
    // The ball starts just above the brick's centre at y 130 and passes it in the first sub-step,
    // so the bounce sends it on downwards. The frame's 3.6 points end near 133, more than a radius
    // below the board's 128.
    placeBall(game, {320, 129.5}, {0, 215});
    run(game, 0, 1);
    EXPECT_TRUE(game.state().bricks.empty());
    // Losing the last life wins over clearing the level: no level 2 is built, though the bricks
    // are gone.
    EXPECT_EQ(game.state().phase, Phase::over);
    EXPECT_EQ(game.state().level, 1);
}

TEST_F(BreakoutGameTest, PowerupsTakeEffectAndExpire) {
    struct Case { Kind kind; const char* banner; };
    for (const Case c : {Case{Kind::wide, "Wide paddle"}, Case{Kind::slow, "Slow ball"},
                         Case{Kind::multiball, "×2 balls"}}) {
        SCOPED_TRACE(c.banner);
        BreakoutGame game = laidOut();
        placeBall(game, {100, 90}, {0, -215});
        // Placed right above the resting paddle at x 323, so one frame is enough to catch it.
        game.editState().powerups = {{{323, 113}, c.kind}};
        double t = run(game, 0, 1);
        EXPECT_TRUE(game.state().powerups.empty());
        EXPECT_EQ(game.state().banner, QString::fromUtf8(c.banner));
        EXPECT_EQ(game.state().particles.size(), 10u);
        switch (c.kind) {
        case Kind::wide:
            // A wide paddle takes 0.24 of the board, about 155 points, against the usual 0.13,
            // about 84.
            EXPECT_NEAR(game.paddleWidth(), 0.24 * 646, 1e-9);
            break;
        case Kind::slow:
            EXPECT_NEAR(game.ballSpeed(), 215 * 0.66, 1e-9);
            break;
        case Kind::multiball:
            EXPECT_EQ(game.state().balls.size(), 2u);
            break;
        }
        // 13 s of further play outlast both the banner and the wide paddle.
        t = run(game, t, 60 * 13);
        EXPECT_FALSE(game.state().banner.has_value());
        EXPECT_NEAR(game.paddleWidth(), 0.13 * 646, 1e-9);
    }
}

TEST_F(BreakoutGameTest, MultiballNeverMakesMoreThanSixteenAndNoneWhileServing) {
    BreakoutGame game = laidOut();
    auto& s = game.editState();
    s.phase = Phase::running;
    s.balls.assign(10, {{200, 90}, {0, -215}});
    s.powerups = {{{323, 113}, Kind::multiball}};
    run(game, 0, 1);
    // Doubling 10 balls would make 20; the limit cuts that to 16.
    EXPECT_EQ(game.state().balls.size(), 16u);

    BreakoutGame serving = laidOut();
    serving.editState().powerups = {{{323, 113}, Kind::multiball}};
    run(serving, 0, 1);
    EXPECT_EQ(serving.state().balls.size(), 1u);
    // The catch still counts during a serve and shows its banner, but the waiting ball is not
    // doubled.
    EXPECT_EQ(serving.state().banner, QString("×2 balls"));
}

TEST_F(BreakoutGameTest, PointerSteersThePaddleOnlyOnceTheBoardIsOnScreen) {
    BreakoutGame game = laidOut();
    game.pointerMoved({10, 0});
    run(game, 0, 1);
    // Without a screen frame the pointer cannot be mapped to the board, so the paddle keeps the
    // centre.
    EXPECT_DOUBLE_EQ(game.state().paddleCenterX, 323);

    game.editState().boardScreenFrame = QRectF(1000, 20, 646, 128);
    game.pointerMoved({1000 + 646 * 0.75, 0});
    run(game, 1, 1);
    EXPECT_DOUBLE_EQ(game.state().paddleCenterX, 646 * 0.75);
    game.pointerMoved({0, 0}); // far left: the paddle stops at the edge
    run(game, 2, 1);
    // The pointer maps to x -1000, and the paddle's centre stops half a width in, at about 42.
    EXPECT_DOUBLE_EQ(game.state().paddleCenterX, 0.13 * 646 / 2);
}

TEST_F(BreakoutGameTest, ResizeStretchesTheLayoutAndDropsFallingThings) {
    BreakoutGame game(settings, 5);
    game.advance(0, {600, 128});
    auto& s = game.editState();
    s.powerups = {{{100, 50}, Kind::slow}};
    s.particles = {{{1, 1}, {0, 0}, 0.5, Qt::red}};
    // Copied, because the resize changes the bricks in place. The time stays 0, so only the size
    // differs between the two calls.
    const QRectF before = s.bricks[1].frame;
    game.advance(0, {660, 128});
    EXPECT_NEAR(game.state().bricks[1].frame.x(), before.x() * 1.1, 1e-9);
    EXPECT_NEAR(game.state().bricks[1].frame.width(), before.width() * 1.1, 1e-9);
    EXPECT_TRUE(game.state().powerups.empty());
    EXPECT_TRUE(game.state().particles.empty());
    game.advance(0, {0.5, 128}); // too small: ignored
    EXPECT_EQ(game.state().boardSize, QSizeF(660, 128));
}

TEST_F(BreakoutGameTest, ATinyBoardLaysOutWithoutNegativeOrUndefinedValues) {
    BreakoutGame game(settings, 9);
    // The usual spacing alone needs 45 points, so (20 - 45) / 14 would be negative, and 7 points
    // up from the bottom lies above a board 6 high.
    game.advance(0, {20, 6});
    for (const auto& brick : game.state().bricks) EXPECT_GE(brick.frame.width(), 0);
    game.primaryAction();
    double t = run(game, 0, 600, {20, 6});
    (void)t;
    for (const auto& ball : game.state().balls) {
        EXPECT_TRUE(std::isfinite(ball.position.x()));
        EXPECT_TRUE(std::isfinite(ball.position.y()));
    }
    EXPECT_TRUE(std::isfinite(game.state().paddleCenterX));
}

TEST_F(BreakoutGameTest, PauseFreezesEverythingButTheClock) {
    BreakoutGame game = laidOut();
    game.primaryAction(); // serve
    double t = run(game, 0, 5);
    game.primaryAction(); // pause
    EXPECT_EQ(game.overlayTitle(), QString("Paused"));
    const auto before = game.state().balls[0].position;
    t = run(game, t, 30);
    EXPECT_EQ(game.state().balls[0].position, before);
    // Frames keep updating the clock during a pause. Exact comparison works because `t` is the
    // very value passed last.
    EXPECT_EQ(game.state().lastUpdate, t);
}

TEST_F(BreakoutGameTest, PreviewPlayLeavesNoRecordAndIsReproducibleFromASeed) {
    settings.set(key::gameHighScore, 3);
    BreakoutGame first(settings, 42), second(settings, 42);
    first.playForPreview(0);
    EXPECT_EQ(first.state().boardSize, QSizeF(646, 128));
    first.playForPreview(4);
    // Only the first game had the extra call with 0 s, so equal results also show that laying out
    // early does not change the play.
    second.playForPreview(4);
    EXPECT_EQ(settings.get(key::gameHighScore), 3);
    EXPECT_EQ(first.state().highScore, 3);
    EXPECT_GT(first.state().score, 0);
    EXPECT_EQ(first.state().score, second.state().score);
    ASSERT_EQ(first.state().balls.size(), second.state().balls.size());
    for (std::size_t i = 0; i < first.state().balls.size(); ++i)
        EXPECT_EQ(first.state().balls[i].position, second.state().balls[i].position);
}

} // namespace
} // namespace tw
