#include "shelf/clipboard_entry.h"

#include "shelf/shelf_names.h"

namespace tw {

bool operator==(const ClipboardPayload& a, const ClipboardPayload& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case ClipboardPayload::Kind::text: return *a.text() == *b.text();
    case ClipboardPayload::Kind::image: return a.image()->cacheKey() == b.image()->cacheKey();
    case ClipboardPayload::Kind::files: return *a.files() == *b.files();
    }
    return false;
}

QString ClipboardEntry::preview() const {
    switch (payload.kind()) {
    case ClipboardPayload::Kind::text: {
        QString line = payload.text()->trimmed();
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return line;
    }
    case ClipboardPayload::Kind::image: return QStringLiteral("Image");
    case ClipboardPayload::Kind::files: {
        const QList<QUrl>& files = *payload.files();
        if (files.size() == 1) return lastPathComponent(files.first());
        return QString::number(files.size()) + QStringLiteral(" files");
    }
    }
    return {};
}

} // namespace tw
