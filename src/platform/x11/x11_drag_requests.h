#pragma once

#include <QAbstractNativeEventFilter>
#include <QString>

#include <cstdint>
#include <unordered_map>

namespace tw {

// Answers a drop target's request for the data of a drag of ours that Qt
// leaves unanswered. GTK 4's targets (Nautilus 43) read the files while the
// pointer moves over them, asking at CurrentTime from a window that is not
// the one the drag is over, which Qt serves to no drag; Nautilus then takes
// the drop with an empty list and copies nothing. Only such requests, for a
// type the drag offers, are answered here; Qt answers the rest.
class X11DragRequests final : public QAbstractNativeEventFilter {
public:
    // Longer data is left to Qt (it would need INCR steps).
    static constexpr int maxBytes = 1 << 18;

    // Installs itself on the application when it runs on X11.
    X11DragRequests();
    ~X11DragRequests() override;
    X11DragRequests(const X11DragRequests&) = delete;
    X11DragRequests& operator=(const X11DragRequests&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QString nameOf(uint32_t atom);

    bool installed_ = false;
    uint32_t xdndSelection_ = 0;
    std::unordered_map<uint32_t, QString> names_;
};

} // namespace tw
