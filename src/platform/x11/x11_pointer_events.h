#pragma once

#include "platform/lifetime.h"
#include "platform/pointer_events.h"

#include <QPoint>
#include <QString>
#include <map>
#include <memory>

namespace tw {

class MainQueue;
class X11Connection;

// Pointer activity from XInput2 raw events on the root window: they reach us
// whoever holds a grab and also cover our own panels. Position and buttons
// come from the server's pointer query.
class X11PointerEvents final : public PointerEvents {
public:
    // One wheel notch (one scroll increment of the device) in points.
    static constexpr double pointsPerScrollStep = 10;

    // Pointer events and the drag probe share one connection so that a
    // button press is always seen before the drag it starts.
    explicit X11PointerEvents(std::shared_ptr<X11Connection> connection);
    // On the display's shared connection.
    explicit X11PointerEvents(MainQueue& queue, const QString& displayName = {});
    ~X11PointerEvents() override;

    bool start(Handlers handlers) override;
    void stop() override;
    QPointF location() const override;
    bool isLeftButtonPressed() const override;

    // Device pixels of the X screen to logical points of Qt's screens.
    static QPointF toLogical(QPoint native);

private:
    struct ScrollAxis {
        bool vertical = false;
        double increment = 1;
    };
    struct Pointer {
        QPoint position;
        unsigned buttons = 0;
        bool valid = false;
    };
    void handle(const void* event);
    void handleRaw(const void* event, int type);
    void queryScrollAxes();
    Pointer query() const;

    void deliverMove();

    std::shared_ptr<X11Connection> connection_;
    bool movePending_ = false;
    int handlerId_ = -1;
    Handlers handlers_;
    bool running_ = false;
    int xinputOpcode_ = -1;
    // By source device, then valuator number.
    std::map<int, std::map<int, ScrollAxis>> scrollAxes_;
    // The deferred move report goes with us.
    Lifetime lifetime_;
};

} // namespace tw
