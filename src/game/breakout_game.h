#pragma once

#include "game/game_random.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tw {

class Settings;

// The brick-breaking game behind the open notch's game tab. It draws nothing:
// the game view feeds it frame times, the board size, pointer positions and
// clicks, and re-reads `state()` on every frame. Board points, origin at the
// board's top-left, y down; velocities in points per second; times in seconds.
//
//     BreakoutGame game(settings);
//     game.advance(now, {646, 128});   // once per drawn frame
//     game.primaryAction();            // a click on the board
class BreakoutGame {
public:
    enum class Phase { serving, running, over };
    // In the order of the random choice.
    enum class PowerupKind { wide, multiball, slow };

    struct Ball {
        QPointF position; // centre
        QPointF velocity;
    };
    struct Brick {
        QRectF frame;
        int hitPoints = 1;
        int row = 0; // 0 = top row
    };
    struct Powerup {
        QPointF position; // centre
        PowerupKind kind = PowerupKind::wide;
    };
    struct Particle {
        QPointF position;
        QPointF velocity;
        double life = 0; // seconds left
        QColor color;
    };

    struct State {
        Phase phase = Phase::serving;
        std::int64_t score = 0;
        std::int64_t lives = 3;
        std::int64_t level = 1;
        std::int64_t highScore = 0;
        bool isPaused = false;
        std::vector<Ball> balls;
        std::vector<Brick> bricks; // row by row, each row left to right
        std::vector<Powerup> powerups;
        std::vector<Particle> particles;
        double paddleCenterX = 0;
        std::optional<QString> banner;
        double bannerLife = 0;
        double wideTimeLeft = 0;
        double slowTimeLeft = 0;
        double serveCountdown = 1.6;
        QSizeF boardSize{0, 0};
        QRectF boardScreenFrame; // the board in global screen coordinates
        std::optional<double> pointerX;
        std::optional<double> lastUpdate;
    };

    static constexpr double paddleHeight = 5;
    static constexpr double ballRadius = 3.5;
    static constexpr int columns = 14;
    static constexpr double serveDelay = 1.6;
    static constexpr double longestStep = 1.0 / 30;
    static constexpr QSizeF previewBoardSize{646, 128};

    // The high score is read once, here.
    explicit BreakoutGame(Settings& settings, std::uint64_t seed = GameRandom::freshSeed());

    const State& state() const { return state_; }
    // For the game view (pause, clock), the preview renderer and tests.
    State& editState() { return state_; }

    // One frame at monotonic time `now`.
    void advance(double now, QSizeF size);
    // A pointer position in global screen coordinates; only x is used.
    void pointerMoved(QPointF screenPoint);
    // A click on the board.
    void primaryAction();
    // "Paused", "Game over — <score>", or none.
    std::optional<QString> overlayTitle() const;
    // Plays by itself on a preview-sized board from `startTime`; leaves the
    // stored high score as it was.
    void playForPreview(double seconds, double startTime = 0);

    double paddleWidth() const;
    double ballSpeed() const;
    QPointF restingBallPosition() const;
    static QColor brickColor(int row);
    static QColor powerupColor(PowerupKind kind);

private:
    void layOutLevel();
    void advancePowerups(double dt, double paddleHalfWidth);
    void advanceBalls(double dt);
    void hitBrick(Ball& ball);
    void launchBall();
    void loseLife();
    void advanceLevel();
    void spawnParticles(QPointF at, const QColor& color, int count);
    void recordScore();
    void showBanner(const QString& text);

    Settings& settings_;
    GameRandom random_;
    State state_;
};

} // namespace tw
