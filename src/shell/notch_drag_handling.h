#pragma once

namespace tw {

struct ClipboardSnapshot;

// What a notch panel's drop target tells its window controller.
class NotchDragHandling {
public:
    virtual ~NotchDragHandling() = default;
    // A drag entered the panel and is accepted.
    virtual void dragDidEnter() = 0;
    // The drop happened; true when the content was taken.
    virtual bool dragDidDrop(const ClipboardSnapshot& content) = 0;
    // The drag left the panel or the drop concluded.
    virtual void dragDidEnd() = 0;
};

} // namespace tw
