#include "platform/clipboard.h"

#include <QImage>
#include <QMimeData>

#include <algorithm>

namespace tw {

ClipboardOffer Clipboard::offerFrom(const QMimeData& data, const QStringList& dataFormats) {
    ClipboardOffer offer;
    offer.formats = data.formats();
    for (const QString& format : dataFormats)
        if (offer.formats.contains(format)) offer.data.insert(format, data.data(format));
    if (data.hasUrls()) offer.urls = data.urls();
    if (data.hasText()) offer.text = data.text();
    const bool anyFile = std::any_of(offer.urls.begin(), offer.urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
    const bool anyText = offer.text && !offer.text->trimmed().isEmpty();
    if (!anyFile && !anyText && data.hasImage()) offer.image = qvariant_cast<QImage>(data.imageData());
    return offer;
}

} // namespace tw
