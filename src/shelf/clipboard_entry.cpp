/*
 * Builds image payloads, compares payloads and words an entry's one-line preview. Each branches on
 * the payload's kind, which decides the one accessor that returns a non-null pointer.
 */
#include "shelf/clipboard_entry.h"

#include "core/number_text.h"
#include "shelf/shelf_names.h"

namespace tw {

ClipboardPayload ClipboardPayload::fromImage(const QImage& image) {
    return fromImage(ClipboardImage::fromImage(image).value_or(ClipboardImage{}));
}

bool operator==(const ClipboardPayload& a, const ClipboardPayload& b) {
    // Past this check both sides hold the same kind, so the dereferences below are valid.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case ClipboardPayload::Kind::text: return *a.text() == *b.text();
    case ClipboardPayload::Kind::image: return a.image()->digest == b.image()->digest;
    case ClipboardPayload::Kind::files: return *a.files() == *b.files();
    }
    return false;
}

QString ClipboardEntry::preview() const {
    switch (payload.kind()) {
    case ClipboardPayload::Kind::text: {
        // Trimmed before line feeds become blanks, so "a\nb\n" gives "a b" with no trailing blank.
        QString line = payload.text()->toString().trimmed();
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return line;
    }
    case ClipboardPayload::Kind::image: return QStringLiteral("Image");
    case ClipboardPayload::Kind::files: {
        const QList<QUrl>& files = *payload.files();
        // An empty list takes the counting branch too, so first() is never called on it.
        const QString names =
            files.size() == 1 ? lastPathComponent(files.first()) : localNumber(files.size()) + QStringLiteral(" files");
        return filesMoved ? names + QStringLiteral(" (moved)") : names;
    }
    }
    return {};
}

} // namespace tw
