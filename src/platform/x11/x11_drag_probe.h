#pragma once

#include "platform/drag_probe.h"

#include <QString>
#include <map>
#include <memory>

namespace tw {

class MainQueue;
class X11Connection;

// Drag data of XDND drags: every new owner of XdndSelection is a new drag.
// Its types come from the source's XdndTypeList, or from asking the owner
// for TARGETS when the source lists three types or fewer only in its
// messages to the target. A source that does neither offers no known types
// until its drag reaches a notch panel.
class X11DragProbe final : public DragProbe {
public:
    explicit X11DragProbe(std::shared_ptr<X11Connection> connection);
    // On the display's shared connection.
    explicit X11DragProbe(MainQueue& queue, const QString& displayName = {});
    ~X11DragProbe() override;
    // The atom it asks for as it is made.
    static const std::vector<QByteArray>& atomNames();

    bool isAvailable() const { return available_; }
    long changeCount() const override { return changeCount_; }
    QStringList types() const override;

private:
    void handle(const void* event);
    void fetchTypes() const;
    QStringList readAtomList(unsigned window, unsigned property, bool remove) const;
    QString atomName(unsigned atom) const;

    std::shared_ptr<X11Connection> connection_;
    int handlerId_ = -1;
    bool available_ = false;
    int xfixesEventBase_ = 0;
    unsigned selection_ = 0;
    unsigned requestor_ = 0;
    long changeCount_ = 0;
    unsigned owner_ = 0;
    mutable QStringList types_;
    mutable bool fetching_ = false;
    mutable bool targetsAsked_ = false;
    mutable std::map<unsigned, QString> names_;
};

} // namespace tw
