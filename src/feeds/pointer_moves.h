#pragma once

#include <QPointF>
#include <QString>
#include <functional>

namespace tw {

// Named observers of every pointer move on the desktop, in global screen
// coordinates. The mouse tracker implements it; views that follow the
// pointer (the game's paddle) register under a name of their own.
class PointerMoves {
public:
    using MoveObserver = std::function<void(QPointF)>;
    virtual ~PointerMoves() = default;
    // Replaces an observer of the same name.
    virtual void setMoveObserver(const QString& name, MoveObserver observer) = 0;
    virtual void removeMoveObserver(const QString& name) = 0;
};

} // namespace tw
