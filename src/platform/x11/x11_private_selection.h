#pragma once

#include <QByteArray>
#include <optional>

namespace tw {

// A text put on an X selection of the given name by one window of ours and
// read back as UTF8_STRING by another, as a second program would, on a
// connection of its own. Selections are named atoms, so a name of our own
// never touches CLIPBOARD or PRIMARY. None when there is no display, the
// selection could not be owned, or no answer came within `timeoutMs`.
std::optional<QByteArray> x11SelectionRoundTrip(const QByteArray& selectionName, const QByteArray& text,
                                                int timeoutMs = 2000);

} // namespace tw
