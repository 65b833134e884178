#pragma once

#include "platform/defaults_store.h"

#include <QJsonObject>
#include <QMutex>

namespace tw {

// The defaults store as one JSON object in a file: booleans, numbers, texts
// and arrays as JSON, a data value as {"$data": "<base64>"}. Writes are
// read-modify-write under a lock file and replace the file atomically, so two
// processes writing different keys never lose one; reads notice changes that
// another process made on disk.
class JsonDefaultsStore final : public DefaultsStore {
public:
    explicit JsonDefaultsStore(QString filePath);

    // $XDG_CONFIG_HOME/tarnwick/defaults.json
    static QString standardPath();

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void removeKeys(const QStringList& keys) override;

    const QString& filePath() const { return path_; }

    static QJsonValue toJson(const QVariant& value);
    static QVariant fromJson(const QJsonValue& value);

private:
    struct Stamp {
        qint64 size = -1;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampOnDisk() const;
    QJsonObject readFile() const;
    void refreshIfChanged() const;
    template <typename Change> void modify(Change change);

    QString path_;
    mutable QMutex mutex_;
    mutable QJsonObject cache_;
    mutable Stamp cacheStamp_{-2, 0, 0};
};

} // namespace tw
