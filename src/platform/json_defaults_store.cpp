#include "platform/json_defaults_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <sys/stat.h>

namespace tw {

namespace {
const QString dataKey = QStringLiteral("$data");
}

JsonDefaultsStore::JsonDefaultsStore(QString filePath) : path_(std::move(filePath)) {}

QString JsonDefaultsStore::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/defaults.json");
}

QJsonValue JsonDefaultsStore::toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return static_cast<double>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{{dataKey, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const auto& item : value.toList()) array.append(toJson(item));
        return array;
    }
    default: return QJsonValue(QJsonValue::Undefined);
    }
}

QVariant JsonDefaultsStore::fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return value.toDouble();
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const auto& item : value.toArray()) list.append(fromJson(item));
        return list;
    }
    case QJsonValue::Object: {
        const auto object = value.toObject();
        const auto data = object.value(dataKey);
        if (object.size() == 1 && data.isString())
            return QByteArray::fromBase64(data.toString().toLatin1());
        // Anything else is a value of no known kind: present, but unreadable.
        return QVariant::fromValue(object);
    }
    default: return {};
    }
}

JsonDefaultsStore::Stamp JsonDefaultsStore::stampOnDisk() const {
    struct stat info {};
    if (::stat(QFile::encodeName(path_).constData(), &info) != 0) return {};
    return {static_cast<qint64>(info.st_size),
            static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<quint64>(info.st_ino)};
}

QJsonObject JsonDefaultsStore::readFile() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object() : QJsonObject{};
}

void JsonDefaultsStore::refreshIfChanged() const {
    const auto stamp = stampOnDisk();
    if (stamp == cacheStamp_) return;
    cache_ = readFile();
    cacheStamp_ = stamp;
}

QVariant JsonDefaultsStore::value(const QString& key) const {
    QMutexLocker lock(&mutex_);
    refreshIfChanged();
    const auto it = cache_.constFind(key);
    return it == cache_.constEnd() ? QVariant() : fromJson(*it);
}

template <typename Change>
void JsonDefaultsStore::modify(Change change) {
    QMutexLocker lock(&mutex_);
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QLockFile fileLock(path_ + QStringLiteral(".lock"));
    fileLock.setStaleLockTime(10000);
    if (!fileLock.lock()) return;

    QJsonObject object = readFile();
    change(object);

    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (out.commit()) {
        cache_ = object;
        cacheStamp_ = stampOnDisk();
    }
}

void JsonDefaultsStore::setValue(const QString& key, const QVariant& value) {
    modify([&](QJsonObject& object) {
        const auto json = value.isValid() ? toJson(value) : QJsonValue(QJsonValue::Undefined);
        if (json.isUndefined())
            object.remove(key);
        else
            object.insert(key, json);
    });
}

void JsonDefaultsStore::removeKeys(const QStringList& keys) {
    modify([&](QJsonObject& object) {
        for (const auto& key : keys) object.remove(key);
    });
}

} // namespace tw
