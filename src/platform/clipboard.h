#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace tw {

// What the clipboard's owner offered, copied out in one pass.
struct ClipboardOffer {
    QStringList formats;
    // The data of the asked-for formats that the owner offers.
    QHash<QString, QByteArray> data;
    QList<QUrl> urls;
    std::optional<QString> text;
    // Read only when the offer has no local file and no text beyond blanks:
    // a history takes those first.
    QImage image;
};

// The system clipboard as a change counter plus its current contents.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Goes up by one for every change of owner or contents; one of our own
    // writes counts exactly once.
    virtual qint64 changeCount() const = 0;
    // The current contents; none while nobody offers anything.
    virtual const QMimeData* contents() const = 0;
    // The current offer with the data of `dataFormats`; none while nobody
    // offers anything, and none when the owner changed while it was read
    // (that change is signalled on its own).
    virtual std::optional<ClipboardOffer> read(const QStringList& dataFormats) const = 0;
    // Replaces the contents with ours.
    virtual void write(std::unique_ptr<QMimeData> data) = 0;
    // Called on the main thread after each change that moves the count,
    // except our own writes. An empty handler stops the calls.
    virtual void setChangeHandler(std::function<void()> handler) = 0;

protected:
    // The part of a read that does not depend on who offers it.
    static ClipboardOffer offerFrom(const QMimeData& data, const QStringList& dataFormats);
};

} // namespace tw
