#pragma once

#include "platform/stored_text.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tw {

// The settings file read by a validating JSON reader (simdjson): every byte
// of it is checked, and only then is it taken as what the store holds.

// A list of texts left as the file's bytes, or as they were given.
struct StoredList {
    std::vector<StoredText> texts;
    // The whole value as the file holds it, while it stands unchanged; none
    // once the list was given anew.
    QByteArray file;
    qsizetype offset = 0;
    qsizetype size = 0;
    bool fromFile() const { return size > 0; }
    QByteArrayView bytes() const { return QByteArrayView(file).sliced(offset, size); }
};
using StoredLists = QHash<QString, StoredList>;

// A list of texts this large stays the file's bytes, read when used.
constexpr qsizetype storedListBytes = qsizetype(256) << 10;
// What the reader may read past the end of the file's bytes.
constexpr qsizetype settingsFilePadding = 64;

struct SettingsFile {
    QJsonObject object;
    // Values as the file holds them, by key, written back byte for byte
    // until they are written anew: those with bytes that are not UTF-8 (in
    // `object` too, read with U+FFFD in their place) and those that cannot
    // be read at all (not in `object`: they read as absent).
    QHash<QString, QByteArray> kept;
    QStringList notUtf8;
    // "<key>": why it cannot be read.
    QStringList unreadable;
    StoredLists lists;
};

struct SettingsFileRead {
    // None when the file is broken.
    std::optional<SettingsFile> file;
    // Why it is broken: "does not parse at line 3, column 5 (…)".
    QString error;
};

// A buffer of `size` bytes with room for the reader's padding after them.
QByteArray settingsFileBuffer(qsizetype size);
// The object a settings file's bytes hold. Large lists of texts share
// `bytes`, which should come from `settingsFileBuffer` (or is copied).
SettingsFileRead readSettingsFile(QByteArray bytes);
// The text of a JSON string, given as the bytes between its quotes.
QString unescapedJsonString(QByteArrayView raw);

} // namespace tw
