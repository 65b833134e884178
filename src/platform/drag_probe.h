#pragma once

#include <QStringList>

namespace tw {

// The system's drag-and-drop data of the drag under way, if any.
class DragProbe {
public:
    virtual ~DragProbe() = default;
    // Grows by one each time a new drag offers its data.
    virtual long changeCount() const = 0;
    // The MIME types the current drag offers; empty when unknown.
    virtual QStringList types() const = 0;
};

// A type list as the log shows it: ["text/uri-list", "text/plain"].
QString describeTypes(const QStringList& types);

} // namespace tw
