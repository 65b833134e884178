#pragma once

#include <QStringList>
#include <Qt>

class QMimeData;

namespace tw {

class NotchDragHandling;
class Settings;

// The drop rules of a notch panel, apart from the window that receives the
// drag: it accepts only while the shelf is on and forwards to the handler.
class NotchDropTarget {
public:
    NotchDropTarget(Settings& settings, NotchDragHandling* handler) : settings_(settings), handler_(handler) {}

    // Cleared by the owner of the handler before it goes.
    void setHandler(NotchDragHandling* handler) { handler_ = handler; }

    // The types a drop may offer. Any data at all is taken (the shelf decides
    // what it can keep), so this list is informational.
    static const QStringList& acceptedTypes();

    // The window accepts drops now.
    void registered();
    Qt::DropAction entered(const QStringList& offeredTypes);
    Qt::DropAction updated() const;
    bool prepare() const;
    bool perform(const QMimeData& data);
    void exited();
    void concluded();

private:
    bool shelfOn() const;

    Settings& settings_;
    NotchDragHandling* handler_;
};

} // namespace tw
