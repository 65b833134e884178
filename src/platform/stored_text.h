#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <vector>

namespace tw {

// One text of a stored list as the store holds it: the text itself, or the
// bytes of a JSON string as the settings file holds them (between its
// quotes, valid UTF-8), shared with the rest of the file and turned into a
// text only when asked. Written back into the file as those bytes.
class StoredText {
public:
    // Turns a string's bytes that hold escapes into its text.
    using Unescape = QString (*)(QByteArrayView raw);

    StoredText() = default;
    explicit StoredText(QString text) : text_(std::move(text)) {}
    // `unescape` is none when the bytes hold no backslash: they are the text.
    StoredText(QByteArray source, qsizetype offset, qsizetype size, Unescape unescape)
        : source_(std::move(source)), offset_(offset), size_(size), unescape_(unescape), raw_(true) {}

    // Held as a file's bytes.
    bool isRaw() const { return raw_; }
    // The bytes between the quotes, as written (raw texts only).
    QByteArrayView raw() const { return QByteArrayView(source_).sliced(offset_, size_); }
    // Its raw bytes hold escapes: they are not the text itself.
    bool isEscaped() const { return unescape_ != nullptr; }
    QString toString() const;

private:
    QString text_;
    QByteArray source_;
    qsizetype offset_ = 0;
    qsizetype size_ = 0;
    Unescape unescape_ = nullptr;
    bool raw_ = false;
};

// The texts of a stored list, and how many of its items were not texts.
struct StoredTexts {
    std::vector<StoredText> texts;
    qsizetype skipped = 0;
};

} // namespace tw

Q_DECLARE_METATYPE(tw::StoredText)
