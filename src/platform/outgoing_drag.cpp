/*
 * Keeps the current drag's data in one pointer; each guard restores the one it replaced, so nested
 * guards must end in reverse order.
 */
#include "platform/outgoing_drag.h"

namespace tw {

namespace {
const QMimeData* running = nullptr;
} // namespace

const QMimeData* outgoingDragData() { return running; }

OutgoingDrag::OutgoingDrag(const QMimeData* data) : previous_(running) { running = data; }

OutgoingDrag::~OutgoingDrag() { running = previous_; }

} // namespace tw
