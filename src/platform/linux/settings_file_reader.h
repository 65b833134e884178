#pragma once

#include "platform/stored_text.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMap>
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

// Nesting past this many arrays and objects is not read (Qt's own reader
// and simdjson's stop there too); it is checked all the same.
constexpr int settingsFileDepth = 1024;

struct SettingsFile {
    QJsonObject object;
    // Every value but the large lists, as the file holds it, by key: written
    // back byte for byte until it is written anew. Those that cannot be
    // read at all are not in `object`: they read as absent.
    QHash<QString, QByteArray> kept;
    // Keys whose values hold bytes that are not UTF-8, or a \u escape of
    // half a surrogate pair: read with U+FFFD in their place.
    QStringList notUtf8;
    QStringList halfPairs;
    // Key → why: values that cannot be read, and lists with items that
    // cannot be (they read as null, and the list's reader drops them).
    QMap<QString, QString> unreadable;
    QMap<QString, QString> unreadableItems;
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
// The text of a JSON string, given as the bytes between its quotes; a \u
// escape of half a surrogate pair reads as U+FFFD.
QString unescapedJsonString(QByteArrayView raw);

} // namespace tw
