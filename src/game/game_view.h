#pragma once

#include "ui/view_host.h"

#include <QRectF>
#include <functional>

namespace tw {

class BreakoutGame;
class PointerMoves;
class Settings;

// The open notch's game tab: the score line and the board, driving the game
// once per display frame while it shows and moves. Showing the board adds a
// pointer observer for the paddle and hiding it removes the observer and
// pauses the game, so no game time passes while the tab is not shown.
//
//     GameView::body({game, settings, mouseTracker, panelToScreen}, context)
class GameView {
public:
    struct Inputs {
        BreakoutGame& game;
        const Settings& settings;
        PointerMoves& pointer;
        // Maps a rectangle of the view into global screen coordinates.
        std::function<QRectF(QRectF)> toScreen;
    };

    static ui::Node body(const Inputs& in, ui::BuildContext& context);
    // Whether the board changes by itself from frame to frame.
    static bool isMoving(const BreakoutGame& game);
    // Paints the board as it stands, into `rect`.
    static void draw(const BreakoutGame& game, const Settings& settings, QPainter& painter, const QRectF& rect);
};

// Shown on the game tab instead of the game while a focus session runs. Its
// button runs `showTimer` (the switch to the focus tab) with the changes it
// makes animated by `tabSwitch`.
ui::Node gameBlockedDuringFocus(const ui::BuildContext& context, const QString& compactRemainingText,
                                const ui::Animation& tabSwitch, std::function<void()> showTimer);

} // namespace tw
