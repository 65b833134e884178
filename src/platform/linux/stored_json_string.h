#pragma once

#include "platform/linux/json_text_index.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

namespace tw {

// A JSON string as a file holds it: the bytes between its quotes, shared
// with the rest of the value they were read from, and turned into a text
// only when asked. What the defaults store reads of a large list of texts,
// and what it writes back as it stands.
class StoredJsonString {
public:
    StoredJsonString() = default;
    StoredJsonString(QByteArray source, qsizetype offset, qsizetype size, bool escaped)
        : source_(std::move(source)), offset_(offset), size_(size), escaped_(escaped) {}

    // Between the quotes, as written.
    QByteArrayView raw() const { return QByteArrayView(source_).sliced(offset_, size_); }
    // Holds a backslash: the raw bytes are not the text itself.
    bool isEscaped() const { return escaped_; }
    QString decoded() const;

private:
    QByteArray source_;
    qsizetype offset_ = 0;
    qsizetype size_ = 0;
    bool escaped_ = false;
};

// Where the JSON string that opens at `open` (its quote) closes: the index
// of its closing quote, or -1 when it does not close. `escaped` tells
// whether it holds a backslash. With `text`'s index, it steps from mark to
// mark.
qsizetype jsonStringEnd(QByteArrayView text, qsizetype open, bool* escaped = nullptr,
                        const JsonTextIndex* index = nullptr);

// The strings of the value at `from`..`to` of `source`, a JSON array of
// strings as written, when Qt's own reader would read it so: valid UTF-8,
// and every "\u" followed by four hex digits. None for anything else
// (another kind of item, a broken array), which is left to that reader.
// They share `source`. Given `source`'s index, its UTF-8 is not checked
// again: the caller has.
std::optional<std::vector<StoredJsonString>> storedStringsOf(const QByteArray& source, qsizetype from, qsizetype to,
                                                             const JsonTextIndex* index = nullptr);
inline std::optional<std::vector<StoredJsonString>> storedStringsOf(const QByteArray& value) {
    return storedStringsOf(value, 0, value.size());
}

} // namespace tw

Q_DECLARE_METATYPE(tw::StoredJsonString)
