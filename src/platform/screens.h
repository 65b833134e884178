#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace tw {

// One connected screen, in logical points (origin top-left, y down).
struct ScreenInfo {
    QString name;                   // the monitor's model, else its connector
    std::optional<quint32> number;  // unique among current screens, stable across rebuilds
    QRectF frame;
    QRectF visibleFrame;            // the frame less the panels' struts
    double topInset = 0;            // camera housing height; none on Linux
    // The top panel hides itself: above visibleFrame is only its hidden
    // edge, no bar's height.
    bool topPanelHides = false;
    std::optional<QRectF> auxiliaryTopLeftArea;   // menu-bar area left of a camera housing
    std::optional<QRectF> auxiliaryTopRightArea;  // and right of it
    bool operator==(const ScreenInfo&) const = default;
};

// The screens as the platform lists them.
class Screens : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // In the platform's order.
    virtual std::vector<ScreenInfo> screens() const = 0;
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    // Where the pointer is; none where the window system cannot say
    // (XWayland's pointer stays where it last was over an X window).
    virtual std::optional<QPointF> pointerLocation() const = 0;

    // The first current screen with this display identifier.
    std::optional<ScreenInfo> screenWithIdentifier(const QString& identifier) const;

signals:
    // A screen came, went, moved, resized, or the main screen changed.
    void changed();
};

// "<name>-<number>", or the name alone without a number; kept in
// "preferredScreenName" and compared across rebuilds.
QString displayIdentifier(const ScreenInfo& screen);

// Half-open, like the desktop's own point-in-rectangle test.
bool frameContains(const QRectF& frame, QPointF point);

} // namespace tw
