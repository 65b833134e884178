#pragma once

#include "platform/linux/json_text_index.h"
#include "platform/linux/stored_json_string.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tw {

// A JSON object's text taken apart without parsing all of it: its top-level
// members as written, and the large lists of texts among them left as bytes.

// One member of the top-level object as it stands in the file.
struct JsonMember {
    QByteArrayView key;   // with its quotes
    QByteArrayView value; // as written
};

// The top-level members of text that parses as a JSON object (once bytes
// that are not UTF-8 are read as U+FFFD: they stand only inside strings).
// `whole` tells whether they were all of the text: one object, blanks
// around. With the text's index, strings are passed mark to mark.
std::vector<JsonMember> topLevelMembers(const QByteArray& bytes, bool* whole = nullptr,
                                        const JsonTextIndex* index = nullptr);

// A member's key, quoted as written, as the text it reads as.
QString jsonKeyName(QByteArrayView quoted);

// A value left as the file's bytes, and its texts.
struct LargeJsonValue {
    // The whole file: the value is not copied out of it.
    QByteArray file;
    qsizetype offset = 0;
    qsizetype size = 0;
    std::vector<StoredJsonString> strings;
    QByteArrayView bytes() const { return QByteArrayView(file).sliced(offset, size); }
};
using LargeJsonValues = QHash<QString, LargeJsonValue>;

// Files below this are read whole at once, as is any value below the
// second figure.
constexpr qsizetype largeJsonFileBytes = qsizetype(1) << 20;
constexpr qsizetype largeJsonValueBytes = qsizetype(256) << 10;

// A large file's object with its large lists of texts left as bytes; none
// when the file is better read whole: it holds no such list, or it may not
// parse (then Qt's reader says where).
std::optional<std::pair<QJsonObject, LargeJsonValues>> readLeavingLargeValues(const QByteArray& bytes,
                                                                              const JsonTextIndex& index);

} // namespace tw
