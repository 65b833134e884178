#include "platform/bookmarks.h"

#include "platform/native_names.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace tw {
namespace {

constexpr int recordVersion = 1;

std::optional<struct stat> statOf(const QString& path) {
    struct stat st;
    if (::stat(nativeNames::encode(path).constData(), &st) != 0) return std::nullopt;
    return st;
}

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
    if (object.value(QStringLiteral("version")).toInt() != recordVersion) return std::nullopt;
    BookmarkRecord record;
    record.path = object.value(QStringLiteral("path")).toString();
    if (record.path.isEmpty() || !QDir::isAbsolutePath(record.path)) return std::nullopt;
    record.device = object.value(QStringLiteral("device")).toString().toULongLong();
    record.inode = object.value(QStringLiteral("inode")).toString().toULongLong();
    record.shelfMade = object.value(QStringLiteral("shelfMade")).toBool();
    record.addedAt = object.value(QStringLiteral("addedAt")).toDouble();
    return record;
}

std::optional<BookmarkRecord> FileBookmarks::make(const QString& path, bool shelfMade, double addedAt) const {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto st = statOf(absolute);
    if (!st) return std::nullopt;
    return BookmarkRecord{absolute, quint64(st->st_dev), quint64(st->st_ino), shelfMade, addedAt};
}

std::optional<QString> FileBookmarks::resolve(const BookmarkRecord& record) const {
    if (statOf(record.path)) return record.path;
    // A made file is only ever at its own path: another file that took its
    // identity is the user's.
    if (record.inode == 0 || record.shelfMade) return std::nullopt;
    const QString folder = QFileInfo(record.path).absolutePath();
    for (const QString& name : nativeNames::entries(folder).value_or(QStringList())) {
        const QString candidate = folder + QLatin1Char('/') + name;
        const auto st = statOf(candidate);
        if (st && quint64(st->st_dev) == record.device && quint64(st->st_ino) == record.inode) return candidate;
    }
    return std::nullopt;
}

} // namespace tw
