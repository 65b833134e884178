/*
 * Turns a shelf record into compact JSON and back. Both directions share the key names and
 * `recordVersion`, so a change on one side needs its match on the other. Decoding refuses a wrong
 * version or a path that is empty or relative; other missing fields fall back to zero or false.
 */
#include "platform/bookmarks.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace tw {
namespace {

// Raising this number makes `decode` refuse every record stored under the earlier one.
constexpr int recordVersion = 1;

} // namespace

QByteArray BookmarkRecord::encode() const {
    QJsonObject object{
        {QStringLiteral("version"), recordVersion},
        {QStringLiteral("path"), path},
        // As text: JSON numbers would round large inode numbers.
        {QStringLiteral("device"), QString::number(device)},
        {QStringLiteral("inode"), QString::number(inode)},
        {QStringLiteral("shelfMade"), shelfMade},
        {QStringLiteral("addedAt"), addedAt},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BookmarkRecord> BookmarkRecord::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    // A missing or non-numeric version reads as 0 and is refused as well.
    if (object.value(QStringLiteral("version")).toInt() != recordVersion) return std::nullopt;
    BookmarkRecord record;
    record.path = object.value(QStringLiteral("path")).toString();
    if (record.path.isEmpty() || !QDir::isAbsolutePath(record.path)) return std::nullopt;
    // Text that is no number gives 0, the same value as an unknown identity.
    record.device = object.value(QStringLiteral("device")).toString().toULongLong();
    record.inode = object.value(QStringLiteral("inode")).toString().toULongLong();
    record.shelfMade = object.value(QStringLiteral("shelfMade")).toBool();
    record.addedAt = object.value(QStringLiteral("addedAt")).toDouble();
    return record;
}

} // namespace tw
