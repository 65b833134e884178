#pragma once

#include "notch/notch_types.h"
#include "ui/view_host.h"

#include <QColor>
#include <QSizeF>
#include <functional>

namespace tw {

class NotchViewModel;
class Settings;

// The animation curve of a view-model spring.
inline ui::Animation curveOf(const Spring& s) {
    return ui::Animation::spring(s.response, s.dampingFraction, s.blendDuration);
}

// What every view below the root reads: the screen's view model and the
// shared settings (the view model is missing in previews without one).
struct NotchEnvironment {
    NotchViewModel* viewModel = nullptr;
    Settings* settings = nullptr;
};

// Builds the collapsed or the open content inside the notch body.
using ContentBuilder = std::function<ui::Node(ui::BuildContext&, const NotchEnvironment&)>;

// The root view of a notch panel: the black body continuing the camera
// housing, the optional tint, border and shadow, and the collapsed or open
// content. It holds no state; everything follows what it is given on each
// rebuild. Its only action is opening the collapsed notch on a click.
class ContentView {
public:
    // The open body's own drop shadow: its blur radius and how far down it falls.
    static constexpr double shadowRadius = 14;
    static constexpr double shadowDrop = 6;

    // What the root view reads of the screen's view model and the player.
    struct Inputs {
        NotchState notchState = NotchState::closed;
        QSizeF contentSize;
        double topCornerRadius = 0;
        double bottomCornerRadius = 0;
        bool hiddenForFullscreen = false;
        QColor artworkColor;
        QSizeF windowSize = notchPanelSize;
        std::function<void()> open;
        ContentBuilder closedContent;
        ContentBuilder openContent;
        NotchEnvironment environment;
    };

    static ui::Node body(const Inputs& inputs, const Settings& settings, ui::BuildContext& context);
};

} // namespace tw
