/*
 * Runs the rules of a brick-breaking game, one frame at a time. The first advance() with a usable
 * size lays out the level; later ones count down timers, place the paddle, move particles and
 * power-ups, then act by phase: serving holds a ball above the paddle, running moves the balls,
 * over leaves them alone. A broken brick adds score, particles and a falling power-up. An empty
 * ball list costs a life, and an empty brick list brings on the next level unless the game has
 * just ended.
 */
#include "game/breakout_game.h"

#include "core/number_text.h"
#include "core/settings.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace tw {

namespace {
constexpr double brickGap = 3;
constexpr double brickHeight = 10;
constexpr double brickTop = 4;
constexpr double paddleOffsetFromBottom = 7; // the paddle's centre line above the board's bottom
constexpr double smallestVerticalShare = 0.32;
constexpr double powerupFallSpeed = 116;
constexpr double wideDuration = 12;
constexpr double slowDuration = 9;
constexpr std::size_t mostBalls = 16;
constexpr double bannerDuration = 1.4;
constexpr double particleGravity = 260;

double length(QPointF v) { return std::hypot(v.x(), v.y()); }
} // namespace

BreakoutGame::BreakoutGame(Settings& settings, std::uint64_t seed) : settings_(settings), random_(seed) {
    state_.highScore = settings_.get(key::gameHighScore);
}

double BreakoutGame::paddleWidth() const {
    return state_.boardSize.width() * (state_.wideTimeLeft > 0 ? 0.24 : 0.13);
}

// Grows by 20 a level up to 400: level 10 gives 395, level 11 would give 415 and is held at 400.
// The slow power-up applies after that limit, so level 11 then runs at 264.
double BreakoutGame::ballSpeed() const {
    const double base = std::min(215.0 + 20.0 * double(state_.level - 1), 400.0);
    return state_.slowTimeLeft > 0 ? base * 0.66 : base;
}

QPointF BreakoutGame::restingBallPosition() const {
    return {state_.paddleCenterX, state_.boardSize.height() - paddleOffsetFromBottom - paddleHeight - ballRadius};
}

QColor BreakoutGame::brickColor(int row) {
    // fmod keeps the sign of its first argument, so from row 7 on the hue is negative (-0.015
    // there) and needs the 1 added to be a valid hue.
    double hue = std::fmod(0.58 - 0.085 * row, 1.0);
    if (hue < 0) hue += 1;
    return QColor::fromHsvF(float(hue), 0.72f, 0.97f);
}

QColor BreakoutGame::powerupColor(PowerupKind kind) {
    switch (kind) {
    case PowerupKind::wide: return QColor(50, 173, 230);      // cyan
    case PowerupKind::multiball: return QColor(255, 204, 0);  // yellow
    case PowerupKind::slow: return QColor(0, 199, 190);       // mint
    }
    return Qt::white;
}

void BreakoutGame::layOutLevel() {
    const double boardWidth = state_.boardSize.width();
    const int rows = int(std::min<std::int64_t>(state_.level + 3, 6));
    // A board narrower than the gaps gets bricks of no width rather than negative ones.
    const double width = std::max(0.0, (boardWidth - (columns + 1) * brickGap) / columns);
    state_.bricks.clear();
    // From level 2 on the top row takes two hits. Heights are fixed in points, not fitted to the
    // board: six rows end at 79.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            state_.bricks.push_back({QRectF(brickGap + c * (width + brickGap), brickTop + r * (brickGap + brickHeight),
                                            width, brickHeight),
                                     (r == 0 && state_.level >= 2) ? 2 : 1, r});
    // Effect timers and falling power-ups are not touched here, so they carry over into the next
    // level.
    state_.phase = Phase::serving;
    state_.serveCountdown = serveDelay;
    state_.particles.clear();
    state_.balls = {{restingBallPosition(), {0, 0}}};
}

void BreakoutGame::advance(double now, QSizeF size) {
    State& s = state_;
    if (size.width() > 1 && size.height() > 1 && size != s.boardSize) {
        if (s.boardSize.isNull()) {
            s.boardSize = size;
            s.paddleCenterX = size.width() / 2;
            layOutLevel();
        } else {
            // A resize stretches bricks, balls and paddle position in proportion; velocities stay
            // in points per second. Power-ups and particles are dropped, not scaled.
            const double sx = size.width() / s.boardSize.width();
            const double sy = size.height() / s.boardSize.height();
            s.boardSize = size;
            s.paddleCenterX *= sx;
            for (Brick& brick : s.bricks) {
                const QRectF f = brick.frame;
                brick.frame = QRectF(f.x() * sx, f.y() * sy, f.width() * sx, f.height() * sy);
            }
            for (Ball& ball : s.balls) ball.position = {ball.position.x() * sx, ball.position.y() * sy};
            s.powerups.clear();
            s.particles.clear();
        }
    }

    // Without an earlier frame, or after lastUpdate was reset, the step is zero. The time is
    // stored before the pause check so that frames drawn while paused are not made up for later.
    const double previous = s.lastUpdate.value_or(now);
    s.lastUpdate = now;
    if (s.isPaused) return;
    // A late frame (or a machine waking from sleep) moves the game by one step at most.
    const double dt = std::min(now - previous, longestStep);
    // Written this way round so that a NaN step stops here too, like a clock that went backwards.
    if (!(dt > 0)) return;

    s.wideTimeLeft = std::max(0.0, s.wideTimeLeft - dt);
    s.slowTimeLeft = std::max(0.0, s.slowTimeLeft - dt);
    if (s.bannerLife > 0) {
        s.bannerLife -= dt;
        if (s.bannerLife <= 0) s.banner.reset();
    }

    // Taken after the timers have run, so the limits fit this frame's width: with half at 42 on a
    // board of 646, the centre stays between 42 and 604.
    const double half = paddleWidth() / 2;
    if (s.pointerX) s.paddleCenterX = std::min(s.boardSize.width() - half, std::max(half, *s.pointerX));

    for (auto i = s.particles.size(); i-- > 0;) {
        Particle& p = s.particles[i];
        p.life -= dt;
        if (p.life <= 0) {
            s.particles.erase(s.particles.begin() + std::ptrdiff_t(i));
            continue;
        }
        p.velocity.ry() += particleGravity * dt;
        p.position.rx() += p.velocity.x() * dt;
        p.position.ry() += p.velocity.y() * dt;
    }

    advancePowerups(dt, half);

    switch (s.phase) {
    case Phase::serving:
        // Placing the ball anew on each step lets it follow the paddle, and refills the list that
        // loseLife() finds empty.
        s.balls = {{restingBallPosition(), {0, 0}}};
        s.serveCountdown -= dt;
        if (s.serveCountdown <= 0) launchBall();
        break;
    case Phase::running:
        advanceBalls(dt);
        if (s.balls.empty()) loseLife();
        // Losing the last life ends the game even when the same frame broke the last brick.
        if (s.bricks.empty() && s.phase != Phase::over) advanceLevel();
        break;
    case Phase::over:
        break;
    }
}

void BreakoutGame::advancePowerups(double dt, double paddleHalfWidth) {
    State& s = state_;
    const double height = s.boardSize.height();
    // On a board 128 high a power-up is caught while its centre is between 113.5 and 127. The
    // longest step moves it less than 4 points, so it cannot jump that band.
    const double catchTop = height - paddleOffsetFromBottom - paddleHeight / 2 - 5;
    const double catchHalfWidth = paddleHalfWidth + 5;
    for (auto i = s.powerups.size(); i-- > 0;) {
        Powerup& p = s.powerups[i];
        p.position.ry() += powerupFallSpeed * dt;
        const bool caught = p.position.y() > catchTop && p.position.y() < height - 1 &&
                            std::abs(p.position.x() - s.paddleCenterX) <= catchHalfWidth;
        if (caught) {
            spawnParticles(p.position, powerupColor(p.kind), 10);
            switch (p.kind) {
            case PowerupKind::wide:
                s.wideTimeLeft = wideDuration;
                showBanner(QStringLiteral("Wide paddle"));
                break;
            case PowerupKind::multiball:
                if (s.phase == Phase::running) {
                    const double speed = ballSpeed();
                    // Copies are gathered apart because growing the list would invalidate the loop
                    // over it. With ten balls in play, the sixth copy makes sixteen and the loop
                    // stops.
                    std::vector<Ball> copies;
                    for (const Ball& ball : s.balls) {
                        if (s.balls.size() + copies.size() > mostBalls - 1) break;
                        const double angle = std::atan2(ball.velocity.y(), ball.velocity.x()) + M_PI / 8;
                        copies.push_back({ball.position, {speed * std::cos(angle), speed * std::sin(angle)}});
                    }
                    s.balls.insert(s.balls.end(), copies.begin(), copies.end());
                }
                showBanner(QStringLiteral("×2 balls"));
                break;
            case PowerupKind::slow:
                s.slowTimeLeft = slowDuration;
                showBanner(QStringLiteral("Slow ball"));
                break;
            }
            s.powerups.erase(s.powerups.begin() + std::ptrdiff_t(i));
        } else if (p.position.y() > height) {
            s.powerups.erase(s.powerups.begin() + std::ptrdiff_t(i));
        }
    }
}

void BreakoutGame::advanceBalls(double dt) {
    State& s = state_;
    if (s.balls.empty()) return;
    const double width = s.boardSize.width();
    const double height = s.boardSize.height();
    const double speed = ballSpeed();
    // Splits the frame so that a ball moves at most its radius in one step and does not skip over
    // a brick: at speed 400, 1/30 s covers 13.3 points and is cut into four steps.
    const int steps = std::max(1, int(std::ceil(dt * speed / ballRadius)));
    const double h = dt / steps;
    const double half = paddleWidth() / 2;
    const double paddleTop = height - paddleOffsetFromBottom - paddleHeight / 2;

    for (int step = 0; step < steps && !s.balls.empty(); ++step) {
        for (auto i = s.balls.size(); i-- > 0;) {
            Ball& ball = s.balls[i];
            QPointF& v = ball.velocity;
            QPointF& p = ball.position;
            // Speed is imposed anew in each step, which is how the slow power-up reaches balls
            // already in flight. A ball at rest has no direction and is skipped, which avoids
            // dividing by zero.
            const double magnitude = length(v);
            if (magnitude > 0.001) {
                QPointF d = v / magnitude;
                if (std::abs(d.y()) < smallestVerticalShare)
                    d.setY(d.y() < 0 ? -smallestVerticalShare : smallestVerticalShare);
                v = d * (speed / length(d));
            }
            p += v * h;

            // The sign is set, not flipped, so a ball that touches a wall twice running still
            // heads inwards.
            if (p.x() < ballRadius) {
                p.setX(ballRadius);
                v.setX(std::abs(v.x()));
            } else if (p.x() > width - ballRadius) {
                p.setX(width - ballRadius);
                v.setX(-std::abs(v.x()));
            }
            if (p.y() < ballRadius) {
                p.setY(ballRadius);
                v.setY(std::abs(v.y()));
            }

            if (v.y() > 0 && p.y() + ballRadius >= paddleTop &&
                p.y() < height - paddleOffsetFromBottom + paddleHeight && half > 0) {
                const double off = (p.x() - s.paddleCenterX) / half;
                if (std::abs(off) <= 1.15) {
                    // Where the ball lands sets its course, whatever its direction before: the
                    // middle sends it straight up, halfway to the right edge gives -60 degrees,
                    // the edge itself -30. Up to 15 percent of the half width beyond an edge still
                    // counts as that edge.
                    const double angle = qDegreesToRadians(-90.0 + std::clamp(off, -1.0, 1.0) * 60.0);
                    v = {speed * std::cos(angle), speed * std::sin(angle)};
                    p.setY(paddleTop - ballRadius);
                }
            }

            hitBrick(ball);

            if (p.y() - ballRadius > height) s.balls.erase(s.balls.begin() + std::ptrdiff_t(i));
        }
    }
}

void BreakoutGame::hitBrick(Ball& ball) {
    State& s = state_;
    const QRectF box(ball.position.x() - ballRadius, ball.position.y() - ballRadius, 2 * ballRadius, 2 * ballRadius);
    // The first match wins, so a ball strikes at most one brick in a step.
    const auto hit = std::find_if(s.bricks.begin(), s.bricks.end(),
                                  [&](const Brick& brick) { return brick.frame.intersects(box); });
    if (hit == s.bricks.end()) return;

    // An overlap taller than wide means a hit from the side. For a brick spanning 3 to 45.9 across
    // and 4 to 14 down, a ball at (48, 9) overlaps by 1.4 by 7 and is sent to the right.
    const QRectF overlap = hit->frame.intersected(box);
    QPointF& v = ball.velocity;
    // The sign is set towards the ball's side, so a ball inside a brick cannot flip back and forth.
    if (overlap.height() > overlap.width())
        v.setX(ball.position.x() < hit->frame.center().x() ? -std::abs(v.x()) : std::abs(v.x()));
    else
        v.setY(ball.position.y() < hit->frame.center().y() ? -std::abs(v.y()) : std::abs(v.y()));

    const QColor color = brickColor(hit->row);
    if (hit->hitPoints >= 2) {
        hit->hitPoints -= 1;
        s.score += 5;
        spawnParticles(overlap.center(), color, 4);
    } else {
        const QPointF centre = hit->frame.center();
        s.bricks.erase(hit);
        s.score += 8 + 2 * s.level;
        spawnParticles(centre, color, 9);
        // The draw covers the three kinds by their numeric order, so a new kind needs a larger
        // count.
        s.powerups.push_back({centre, PowerupKind(random_.index(3))});
    }
    recordScore();
}

void BreakoutGame::recordScore() {
    if (state_.score <= state_.highScore) return;
    // Stored on each gain past the old record, without waiting for the game to end.
    state_.highScore = state_.score;
    settings_.set(key::gameHighScore, state_.highScore);
}

void BreakoutGame::launchBall() {
    if (state_.phase != Phase::serving) return;
    // Up is negative y, so the serve leans at most 25 degrees to either side of straight up.
    const double angle = qDegreesToRadians(random_.uniform(-115, -65));
    const double speed = ballSpeed();
    state_.balls = {{restingBallPosition(), {speed * std::cos(angle), speed * std::sin(angle)}}};
    state_.phase = Phase::running;
}

void BreakoutGame::loseLife() {
    State& s = state_;
    s.lives -= 1;
    // Effects end with the life, while the bricks stay as the lost ball left them.
    s.wideTimeLeft = 0;
    s.slowTimeLeft = 0;
    s.powerups.clear();
    if (s.lives < 1) {
        s.phase = Phase::over;
        recordScore();
        return;
    }
    s.phase = Phase::serving;
    s.serveCountdown = serveDelay;
    showBanner(QStringLiteral("%1 left").arg(localNumber(s.lives)));
}

void BreakoutGame::advanceLevel() {
    state_.level += 1;
    if (state_.boardSize.width() > 0) layOutLevel();
    showBanner(QStringLiteral("Level %1").arg(localNumber(state_.level)));
}

void BreakoutGame::showBanner(const QString& text) {
    state_.banner = text;
    state_.bannerLife = bannerDuration;
}

void BreakoutGame::spawnParticles(QPointF at, const QColor& color, int count) {
    for (int i = 0; i < count; ++i) {
        // These draws share the generator with serves and power-up kinds, so another particle
        // count changes what later bricks drop for a given seed.
        const double vx = random_.uniform(-70, 70);
        const double vy = random_.uniform(-80, 20);
        const double life = random_.uniform(0.28, 0.55);
        state_.particles.push_back({at, {vx, vy}, life, color});
    }
}

void BreakoutGame::pointerMoved(QPointF screenPoint) {
    const QRectF& frame = state_.boardScreenFrame;
    if (!(frame.width() > 1)) return;
    // With the frame from 500 to 1146 on screen and the pointer at 823, the share is 0.5 and the
    // paddle aims at 323 on a 646-point board.
    const double fraction = std::clamp((screenPoint.x() - frame.left()) / frame.width(), 0.0, 1.0);
    state_.pointerX = fraction * state_.boardSize.width();
}

void BreakoutGame::primaryAction() {
    State& s = state_;
    // Pause is asked first, so a click on a paused, finished game merely lifts the pause; a second
    // one starts over.
    if (s.isPaused) {
        s.isPaused = false;
        s.lastUpdate.reset();
    } else if (s.phase == Phase::serving) {
        launchBall();
    } else if (s.phase == Phase::running) {
        s.isPaused = true;
    } else {
        s.score = 0;
        s.lives = 3;
        s.level = 1;
        s.wideTimeLeft = 0;
        s.slowTimeLeft = 0;
        s.powerups.clear();
        if (s.boardSize.width() > 0) layOutLevel();
    }
}

std::optional<QString> BreakoutGame::overlayTitle() const {
    if (state_.isPaused) return QStringLiteral("Paused");
    if (state_.phase == Phase::over) return QStringLiteral("Game over — %1").arg(localNumber(state_.score));
    return std::nullopt;
}

void BreakoutGame::playForPreview(double seconds, double startTime) {
    const std::int64_t kept = settings_.get(key::gameHighScore);
    double t = startTime;
    state_.boardScreenFrame = QRectF(QPointF(0, 0), previewBoardSize);
    advance(t, previewBoardSize);
    const int frames = int(seconds * 60);
    for (int i = 0; i < frames; ++i) {
        if (!state_.balls.empty()) pointerMoved({state_.balls.front().position.x(), 0});
        t += 1.0 / 60;
        advance(t, previewBoardSize);
    }
    // Play may have stored a new record on the way, so state and settings are both put back.
    state_.highScore = kept;
    settings_.set(key::gameHighScore, kept);
}

} // namespace tw
