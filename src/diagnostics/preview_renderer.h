#pragma once

#include "feeds/track_info.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tw {

class BreakoutGame;
class ClipboardManager;
class FocusManager;
class MusicManager;
class NotchViewModel;
class PreviewReadouts;
class Settings;

// The services the scenes put into their states, and how a notch is made:
// the same content the panels show, on a clock that stands still.
struct PreviewStage {
    Settings& settings;
    MusicManager& music;
    FocusManager& focus;
    ClipboardManager& clipboard;
    BreakoutGame& game;
    PreviewReadouts& readouts;
    // A fresh notch: closed, home tab, for no screen.
    std::function<std::unique_ptr<NotchViewModel>()> makeViewModel;
    // The panel's content widget for that notch (a ui::ViewWidget).
    std::function<QWidget*(NotchViewModel&)> makeContent;
    // Runs the work the scene posted.
    std::function<void()> settle;
    // Wall time of the frozen clock.
    double now = 0;
};

// Pictures of the notch in its characteristic states, one PNG per scene.
namespace PreviewRenderer {

struct Scene {
    QString name;
    std::function<void(NotchViewModel&, PreviewStage&)> configure;
};

// The 21 scenes in the order they are drawn; later scenes see what earlier
// ones put into the services.
const std::vector<Scene>& scenes();

TrackInfo sampleTrack(double now);
TrackInfo emptyTrack(double now);
// A 300 × 300 gradient with a white disc.
QImage syntheticArtwork();

// Makes the folder when missing; false with `error` when there is none to
// write into.
bool prepareFolder(const QString& folder, QString* error);

// Draws every scene into `folder` (made when missing), then puts back the
// settings the scenes changed. False with `error` (one line) when the folder
// or a picture cannot be written; pictures are written whole or not at all,
// and a failed run removes the ones it wrote.
bool render(const QString& folder, PreviewStage& stage, QString* error);

// One scene's picture: the content over the preview backdrop.
QImage picture(const Scene& scene, PreviewStage& stage);

} // namespace PreviewRenderer
} // namespace tw
