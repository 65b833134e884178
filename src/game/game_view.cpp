/*
 * Builds the game tab: a score line above a board whose canvas both advances and paints the game,
 * and a card that takes their place during focus. Each paint moves the game to the current time,
 * draws it, and asks for a rebuild when the values shown by the surrounding nodes have changed.
 * Clicks go to the game from the board's tap handler, pointer moves through an observer that lives
 * from appearing to disappearing. The handlers hold references to the game, settings and pointer
 * source, which must therefore outlive the nodes.
 */
#include "game/game_view.h"

#include "core/diagnostic_log.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "feeds/pointer_moves.h"
#include "game/breakout_game.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <memory>
#include <tuple>

namespace tw {

using namespace ui;

namespace {

constexpr auto gameTitle = "Vuzed Arezudaz";
const QColor pink(255, 45, 85);

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

// What the score line and the overlay show; a change asks for a rebuild.
using Visible = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, bool, int, bool>;
// isMoving() is part of the snapshot because it decides whether the canvas has a timeline. When
// the last particle fades after a lost game, no number changes, yet a rebuild is needed to drop
// the timeline.
Visible visibleState(const BreakoutGame& game) {
    const auto& s = game.state();
    return {s.score, s.lives, s.level, s.highScore, s.isPaused, int(s.phase), GameView::isMoving(game)};
}

Node header(const BreakoutGame& game, const Settings& settings) {
    const auto& s = game.state();
    std::vector<Node> hearts;
    // The row stops at ten hearts, while the spoken text below gives the full count: 12 lives show
    // ten hearts and read "12 lives".
    for (std::int64_t i = 0; i < std::min<std::int64_t>(s.lives, 10); ++i)
        hearts.push_back(symbol("heart.fill", 8, QFont::Normal, QColor::fromRgbF(pink.redF(), pink.greenF(), pink.blueF(), 0.85f)));
    TextStyle level{10, QFont::Medium, true};
    TextStyle score{12, QFont::DemiBold, true};
    TextStyle best{10, QFont::Medium, true};
    const QColor accent = settings.effectiveAccentColor();
    // Read in words: "L3" and a row of hearts say nothing to a listener.
    const auto spoken = [](const QString& words) { return Accessibility{.role = AccessibleRole::staticText, .name = words}; };
    return hstack({text(gameTitle, TextStyle{11, QFont::DemiBold}, white(0.9)).testTag("game.title"),
                   text(QLatin1Char('L') + localNumber(s.level), level, white(0.45))
                       .accessible(spoken(QStringLiteral("Level %1").arg(s.level)))
                       .testTag("game.level"),
                   hstack(std::move(hearts), 2)
                       .accessible(spoken(s.lives == 1 ? QStringLiteral("1 life")
                                                       : QStringLiteral("%1 lives").arg(std::max<std::int64_t>(s.lives, 0))))
                       .testTag("game.lives"),
                   spacer(0),
                   text(localNumber(s.score), score, Qt::white)
                       .accessible(spoken(QStringLiteral("Score %1").arg(s.score)))
                       .testTag("game.score"),
                   hstack({text(localNumber(s.highScore), best, accent), symbol("crown.fill", 10, QFont::Medium, accent)}, 3)
                       .accessible(spoken(QStringLiteral("Best %1").arg(s.highScore)))
                       .testTag("game.best")},
                  9);
}

Node overlay(const BreakoutGame& game, const QString& title) {
    const auto& s = game.state();
    const bool over = s.phase == BreakoutGame::Phase::over;
    // Pause comes before the end of the game here as in primaryAction(): on a finished game that
    // is also paused, the next click only resumes.
    const QString hint = (s.isPaused || !over) ? QStringLiteral("Move the mouse to steer · click to resume")
                                               : QStringLiteral("Click to play again");
    // Hit testing is off because a click on this card is meant for the board beneath it.
    return vstack({text(title, TextStyle{13, QFont::DemiBold}, Qt::white).testTag("game.overlay.title"),
                   text(hint, TextStyle{9}, white(0.55)).testTag("game.overlay.hint")},
                  2)
        .padding(14, 7)
        .background(shape(ShapeSpec::roundedRect(10), Fill::solid(QColor::fromRgbF(0, 0, 0, 0.65f))))
        .allowsHitTesting(false)
        .testTag("game.overlay");
}

// fillPath() is given its own colour and ignores the painter's pen and brush, so callers need not
// set them up.
void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& color) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, color);
}

// What a tap on the board does, for a screen reader.
QString boardAction(const BreakoutGame& game) {
    // These names follow the order of tests in primaryAction() and must change along with it.
    if (game.state().isPaused) return QStringLiteral("Resume");
    switch (game.state().phase) {
    case BreakoutGame::Phase::serving: return QStringLiteral("Launch the ball");
    case BreakoutGame::Phase::running: return QStringLiteral("Pause");
    case BreakoutGame::Phase::over: break;
    }
    return QStringLiteral("New game");
}

} // namespace

// A finished game still moves while particles fly or a banner shows, since advance() goes on
// ageing them after the last life. A paused one stands still whatever is left on the board.
bool GameView::isMoving(const BreakoutGame& game) {
    const auto& s = game.state();
    if (s.isPaused) return false;
    return s.phase != BreakoutGame::Phase::over || !s.particles.empty() || s.banner.has_value();
}

// Only reads the game. The painter is shifted to the rectangle's corner so that board points can
// be used directly, and what is drawn later covers what came before, with the banner on top.
void GameView::draw(const BreakoutGame& game, const Settings& settings, QPainter& p, const QRectF& rect) {
    const auto& s = game.state();
    p.save();
    p.translate(rect.topLeft());
    p.setRenderHint(QPainter::Antialiasing);

    for (const auto& brick : s.bricks) {
        QColor c = BreakoutGame::brickColor(brick.row);
        // A brick with one hit left is slightly see-through; a tougher one is opaque with a pale
        // bar inside, and looks like the others once struck.
        if (brick.hitPoints < 2) c.setAlphaF(0.82f);
        fillRounded(p, brick.frame, 2.5, c);
        if (brick.hitPoints >= 2) fillRounded(p, brick.frame.adjusted(2.5, 3, -2.5, -3), 1.5, white(0.35));
    }
    for (const auto& particle : s.particles) {
        QColor c = particle.color;
        // Opaque until about 0.42 seconds are left, then fading: 0.2 seconds gives 0.48. The clamp
        // is needed because a fresh particle with 0.55 seconds would give 1.32.
        c.setAlphaF(float(std::clamp(particle.life * 2.4, 0.0, 1.0)));
        p.fillRect(QRectF(particle.position.x() - 1.2, particle.position.y() - 1.2, 2.4, 2.4), c);
    }
    QFont glyphFont = p.font();
    glyphFont.setPixelSize(7);
    glyphFont.setBold(true);
    for (const auto& powerup : s.powerups) {
        const QRectF box(powerup.position.x() - 6, powerup.position.y() - 5, 12, 10);
        fillRounded(p, box, 3, BreakoutGame::powerupColor(powerup.kind));
        const char* glyph = powerup.kind == BreakoutGame::PowerupKind::wide        ? "↔"
                            : powerup.kind == BreakoutGame::PowerupKind::multiball ? "×2"
                                                                                   : "◷";
        p.setFont(glyphFont);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8(glyph));
    }
    const double width = game.paddleWidth();
    const double height = s.boardSize.height();
    // The 7 repeats paddleOffsetFromBottom, which is local to breakout_game.cpp; the two must stay
    // equal or balls will bounce off a line other than the one drawn. At height 128 the paddle
    // spans 118.5 to 123.5.
    fillRounded(p,
                QRectF(s.paddleCenterX - width / 2, height - 7 - BreakoutGame::paddleHeight / 2, width,
                       BreakoutGame::paddleHeight),
                2.5, settings.effectiveAccentColor());
    const double r = BreakoutGame::ballRadius;
    for (const auto& ball : s.balls) {
        const QRectF box(ball.position.x() - r, ball.position.y() - r, 2 * r, 2 * r);
        // Without this, the black pen left by the power-up glyphs would outline the balls.
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.18));
        p.drawEllipse(box.adjusted(-2, -2, 2, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(box);
    }
    if (s.banner) {
        QFont font = p.font();
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(white(0.75));
        const QPointF centre(0.5 * rect.width(), 0.62 * rect.height());
        p.drawText(QRectF(centre.x() - rect.width() / 2, centre.y() - 10, rect.width(), 20), Qt::AlignCenter, *s.banner);
    }
    p.restore();
}

Node GameView::body(const Inputs& in, BuildContext& context) {
    BreakoutGame& game = in.game;
    const Settings& settings = in.settings;
    PointerMoves& pointer = in.pointer;
    ViewHost* host = &context.host();
    // One observer per showing board: two open notches must not replace each other's.
    const QString observerName = QStringLiteral("breakout-%1").arg(quintptr(host), 0, 16);
    // What the nodes of this build show. It is not updated by the paint function, which keeps
    // asking for a rebuild until a new build takes a fresh snapshot.
    auto shown = std::make_shared<Visible>(visibleState(game));

    PaintFn paint = [&game, &settings, host, shown](QPainter& p, const QRectF& rect, Seconds now,
                                                     const std::vector<double>&) {
        // Advancing comes first so that the frame drawn is the current one, and the board size is
        // the size actually painted.
        game.advance(now, rect.size());
        draw(game, settings, p, rect);
        // The score line and the overlay are nodes: rebuild them when what they show changed.
        if (visibleState(game) != *shown) host->setNeedsRebuild();
    };

    Node canvas = customPaint(std::move(paint)).testTag("game.canvas");
    // A still board gets no timeline. The comparison after painting and the tap handler ask for
    // the rebuild that adds or removes it.
    if (isMoving(game)) canvas = canvas.timeline(0);

    const auto title = game.overlayTitle();
    Node board = zstack({shape(ShapeSpec::roundedRect(8), Fill::solid(white(0.05))), canvas,
                         title ? overlay(game, *title) : Node()})
                     .onFrameChange([&game, toScreen = in.toScreen](QRectF frame) {
                         // pointerMoved() measures the pointer against this frame, so both must be
                         // in the same coordinates. Without a converter the frame is stored as it
                         // came.
                         game.editState().boardScreenFrame = toScreen ? toScreen(frame) : frame;
                     })
                     .onTap([&game, host] {
                         game.primaryAction();
                         // Asked for directly, because a paused board has no timeline whose next
                         // paint would notice the change.
                         host->setNeedsRebuild();
                     })
                     .accessible(AccessibleRole::button, boardAction(game))
                     .testTag("game.board");

    return vstack({header(game, settings).padding(QMarginsF(2, 0, 2, 0)), board}, 5)
        .padding(QMarginsF(0, 4, 0, 0))
        .onAppear([&game, &pointer, observerName] {
            // Time spent hidden must not count, so the first frame after appearing takes a step of
            // zero.
            game.editState().lastUpdate.reset();
            pointer.setMoveObserver(observerName, [&game](QPointF point) { game.pointerMoved(point); });
            DiagnosticLog::write("game", QStringLiteral("board shown, paused=%1 level=%2")
                                             .arg(game.state().isPaused ? "true" : "false")
                                             .arg(game.state().level));
        })
        .onDisappear([&game, &pointer, observerName] {
            pointer.removeMoveObserver(observerName);
            // The game stays paused when the board returns, and waits for a click.
            game.editState().isPaused = true;
            game.editState().lastUpdate.reset();
            DiagnosticLog::write("game", QStringLiteral("board hidden at score %1").arg(game.state().score));
        })
        .testTag("game");
}

// The remaining time is fixed into the text when the card is built, so showing a newer one takes
// another build.
Node gameBlockedDuringFocus(const BuildContext& context, const QString& compactRemainingText,
                            const Animation& tabSwitch, std::function<void()> showTimer) {
    ViewHost* host = &context.host();
    return vstack({symbol("cup.and.saucer.fill", 22, QFont::Normal, white(0.7)),
                   text("Not while you're focusing", TextStyle{13, QFont::DemiBold}, Qt::white),
                   text(QStringLiteral("%1 comes back in %2.").arg(gameTitle, compactRemainingText), TextStyle{11},
                        white(0.55))
                       .testTag("game.blocked.detail"),
                   text("Take me to the timer", TextStyle{11, QFont::Medium}, white(0.8))
                       .padding(QMarginsF(0, 2, 0, 0))
                       .button([host, tabSwitch, showTimer = std::move(showTimer)] {
                           // The handler runs after this function has returned, so it owns copies
                           // of the animation and the callback; the host is a bare pointer and
                           // must still exist. An empty callback makes the button do nothing.
                           if (showTimer) host->withAnimation(tabSwitch, showTimer);
                       })
                       .testTag("game.blocked.timer")},
                  6)
        .frame(FlexFrame{std::nullopt, std::nullopt, infinity, std::nullopt, std::nullopt, infinity, align::center})
        .testTag("game.blocked");
}

} // namespace tw
