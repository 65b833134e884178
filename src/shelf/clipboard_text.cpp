#include "shelf/clipboard_text.h"

#include <algorithm>

namespace tw {

ClipboardText::ClipboardText(const QString& text) : d_(std::make_shared<Data>()) {
    d_->stored = StoredText(text);
    d_->head = text.left(headLength);
    d_->size = text.size();
    d_->blank = text.trimmed().isEmpty();
    d_->measured = true;
}

ClipboardText ClipboardText::fromStored(StoredText stored) {
    auto d = std::make_shared<Data>();
    d->stored = std::move(stored);
    return ClipboardText(std::move(d));
}

QString ClipboardText::toString() const { return d_->stored.toString(); }

QVariant ClipboardText::stored() const {
    // A text of the file's stays its bytes; any other is a plain text.
    return d_->stored.isRaw() ? QVariant::fromValue(d_->stored) : QVariant(d_->stored.toString());
}

void ClipboardText::measure() const {
    if (d_->measured) return;
    if (d_->stored.isRaw() && !d_->stored.isEscaped()) return measureRaw(d_->stored.raw());
    // Once, on first use: a restored history is not converted at launch.
    const QString whole = toString();
    d_->head = whole.left(headLength);
    d_->size = whole.size();
    d_->blank = whole.trimmed().isEmpty();
    d_->measured = true;
}

void ClipboardText::measureRaw(QByteArrayView utf8) const {
    // Valid UTF-8: one UTF-16 unit for each byte that starts a character,
    // two for those that start four bytes.
    qsizetype units = 0;
    for (const char c : utf8) units += (uchar(c) & 0xc0) != 0x80 ? 1 + (uchar(c) >= 0xf0) : 0;
    d_->size = units;
    // A character is at most four bytes and two units.
    d_->head = QString::fromUtf8(utf8.first(std::min(utf8.size(), 4 * headLength))).left(headLength);
    // A printable ASCII character anywhere settles it, mostly at once.
    const auto printable = std::find_if(utf8.begin(), utf8.end(), [](char c) { return c > ' ' && c < 0x7f; });
    d_->blank = printable == utf8.end() && QString::fromUtf8(utf8).trimmed().isEmpty();
    d_->measured = true;
}

const QString& ClipboardText::head() const {
    measure();
    return d_->head;
}

qsizetype ClipboardText::size() const {
    measure();
    return d_->size;
}

bool ClipboardText::isBlank() const {
    measure();
    return d_->blank;
}

std::pair<qsizetype, qsizetype> ClipboardText::sizeBounds() const {
    if (d_->measured || !d_->stored.isRaw()) return {size(), size()};
    // A unit is one to three bytes of UTF-8 (two units four), and an escape
    // at most six bytes for one.
    const qsizetype bytes = d_->stored.raw().size();
    return {(bytes + (d_->stored.isEscaped() ? 5 : 2)) / (d_->stored.isEscaped() ? 6 : 3), bytes};
}

bool operator==(const ClipboardText& a, const ClipboardText& b) {
    if (a.d_ == b.d_) return true;
    // A short copy is told apart from a long stored text without reading it.
    const auto [aLeast, aMost] = a.sizeBounds();
    const auto [bLeast, bMost] = b.sizeBounds();
    if (aMost < bLeast || bMost < aLeast) return false;
    // Lengths and heads are kept once worked out, so a history is read
    // whole only for texts that look alike.
    if (a.size() != b.size() || a.head() != b.head()) return false;
    return a.size() <= ClipboardText::headLength || a.toString() == b.toString();
}

} // namespace tw
