#pragma once

class QMimeData;

namespace tw {

// The data of the drag this process has under way, for the window system's
// adapter to answer what a drop target asks and Qt leaves unanswered; null
// between drags. Main thread only.
const QMimeData* outgoingDragData();

// Makes `data` the drag under way for its life.
class OutgoingDrag {
public:
    explicit OutgoingDrag(const QMimeData* data);
    ~OutgoingDrag();
    OutgoingDrag(const OutgoingDrag&) = delete;
    OutgoingDrag& operator=(const OutgoingDrag&) = delete;

private:
    const QMimeData* previous_;
};

} // namespace tw
