#include "views/player/music_visualizer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tw {

using namespace ui;

namespace {
// The bars move with the seconds since 1 January 2001 (UTC).
constexpr double referenceDate = 978307200;
} // namespace

MusicVisualizer MusicVisualizer::spectrum(bool isPlaying, QColor color) {
    return {isPlaying, color, 4, {0, 1.7, 0.6, 2.4}, {3.1, 4.3, 2.6, 3.7}};
}

double MusicVisualizer::level(int bar, double t) const {
    const size_t i = size_t(std::max(bar, 0));
    const double rate = i < rates.size() ? rates[i] : 0;
    const double phase = i < phases.size() ? phases[i] : 0;
    const double wave = 0.6 * std::sin(t * rate + phase) + 0.4 * std::sin(0.53 * t * rate + 1.7 * phase);
    return ((wave + 1) / 2) * 0.8 + 0.2;
}

std::vector<QRectF> MusicVisualizer::bars(const QRectF& rect, double t, double playing) const {
    const int n = std::max(barCount, 1);
    const double w = rect.width() / double(2 * n - 1);
    const double mix = std::clamp(playing, 0.0, 1.0);
    std::vector<QRectF> out;
    for (int i = 0; i < n; ++i) {
        const double l = mix * level(i, t) + (1 - mix) * restingLevel;
        const double h = std::max(rect.height() * l, minimumBarHeight);
        out.emplace_back(rect.x() + 2 * i * w, rect.center().y() - h / 2, w, h);
    }
    return out;
}

Node MusicVisualizer::view(const BuildContext& context) const {
    // The bars are drawn for the time of each paint: while playing they are
    // repainted every redraw period, and nothing else of the view is rebuilt
    // for it; paused, the last heights sink to rest and nothing runs.
    const double wallOffset = context.now() - context.monotonic() - referenceDate;
    const double built = context.now() - referenceDate;
    const MusicVisualizer self = *this;
    Node node = customPaint(
                    [self, wallOffset, built](QPainter& p, const QRectF& r, Seconds now, const std::vector<double>& values) {
                        const double playing = values.empty() ? (self.isPlaying ? 1 : 0) : values[0];
                        // Resting bars stay where the last paint left them.
                        const double t = self.isPlaying ? now + wallOffset : built;
                        QPainterPath path;
                        for (const QRectF& bar : self.bars(r, t, playing)) {
                            const double radius = std::min(bar.width(), bar.height()) / 2;
                            path.addRoundedRect(bar, radius, radius);
                        }
                        p.fillPath(path, self.color);
                    },
                    {isPlaying ? 1.0 : 0.0})
                    .animation(Animation::easeOut(0.25), isPlaying)
                    .testTag("visualizer");
    return isPlaying ? node.timeline(redrawPeriod) : node;
}

} // namespace tw
