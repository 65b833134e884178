#pragma once

#include <QtGlobal>

#include <memory>

class QMimeData;

namespace tw {

// The system clipboard as a change counter plus its current contents.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Goes up by one for every change of owner or contents; one of our own
    // writes counts exactly once.
    virtual qint64 changeCount() const = 0;
    // The current contents; none while nobody offers anything.
    virtual const QMimeData* contents() const = 0;
    // Replaces the contents with ours.
    virtual void write(std::unique_ptr<QMimeData> data) = 0;
};

} // namespace tw
