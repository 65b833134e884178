#include "shelf/clipboard_text.h"

namespace tw {

ClipboardText::ClipboardText(const QString& text) : d_(std::make_shared<Data>()) {
    d_->stored = QJsonValue(text);
    d_->head = text.left(headLength);
    d_->size = text.size();
    d_->blank = text.trimmed().isEmpty();
    d_->measured = true;
}

ClipboardText ClipboardText::fromStored(QJsonValue stored) {
    auto d = std::make_shared<Data>();
    d->stored = stored.isString() ? std::move(stored) : QJsonValue(QString());
    return ClipboardText(std::move(d));
}

QString ClipboardText::toString() const { return d_->stored.toString(); }

void ClipboardText::measure() const {
    if (d_->measured) return;
    // Once, on first use: a restored history is not converted at launch.
    const QString whole = toString();
    d_->head = whole.left(headLength);
    d_->size = whole.size();
    d_->blank = whole.trimmed().isEmpty();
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

bool operator==(const ClipboardText& a, const ClipboardText& b) {
    if (a.d_ == b.d_) return true;
    // Lengths and heads are kept once worked out, so a history is read
    // whole only for texts that look alike.
    if (a.size() != b.size() || a.head() != b.head()) return false;
    return a.size() <= ClipboardText::headLength || a.toString() == b.toString();
}

} // namespace tw
