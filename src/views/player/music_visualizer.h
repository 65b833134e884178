#pragma once

#include "ui/view_host.h"

#include <QColor>
#include <QRectF>

#include <vector>

namespace tw {

// A row of capsule bars that rise and fall while something plays and rest
// low while nothing does. It fills the frame it is given. While playing it
// is repainted at most 30 times a second, without rebuilding anything;
// paused it asks for no frames at all once the bars have settled.
struct MusicVisualizer {
    bool isPlaying = false;
    QColor color = Qt::white;
    int barCount = 4;
    std::vector<double> phases, rates; // radians and radians per second, one per bar

    static constexpr double restingLevel = 0.18;
    static constexpr double minimumBarHeight = 2;
    static constexpr Seconds redrawPeriod = 1.0 / 30;

    // The four-bar spectrum of the notch (collapsed and peek).
    static MusicVisualizer spectrum(bool isPlaying, QColor color);

    // Bar i's share of the height at time t (seconds) while playing: 0.2…1.
    double level(int bar, double t) const;
    // The bars in `rect` at time t; `playing` blends from resting (0) to
    // moving (1).
    std::vector<QRectF> bars(const QRectF& rect, double t, double playing) const;

    ui::Node view(const ui::BuildContext& context) const;
};

} // namespace tw
