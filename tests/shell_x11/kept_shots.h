#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QPixmap>
#include <QScreen>

namespace tw::test {

// Saves what the screen shows as `name` where the run asks for pictures to look at ($TARNWICK_SHOTS).
inline void keepShot(const char* name) {
    const QString folder = qEnvironmentVariable("TARNWICK_SHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + QLatin1String(name));
}

// Whether the screen shows the notch's black at `p`.
inline bool blackAt(QPoint p) {
    return qGray(QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixel(0, 0)) < 24;
}

} // namespace tw::test
