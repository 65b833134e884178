#pragma once

#include "platform/stored_text.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tw {

// A key → value store of property-list-like values: bool, double, qint64,
// QString, QByteArray (data) and QVariantList of those. An invalid QVariant
// means "no value".
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;
    virtual QVariant value(const QString& key) const = 0;
    // The texts of the list stored under `key`, as the store holds them (a
    // large list's may stay the file's bytes until they are used); none when
    // the key holds no list. Items that are not texts are left out and
    // counted.
    virtual std::optional<StoredTexts> texts(const QString& key) const { return textsOf(value(key)); }
    bool contains(const QString& key) const { return value(key).isValid(); }
    // An invalid value removes the key.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) { setValue(key, QVariant()); }
    // Removes several keys in one write.
    virtual void removeKeys(const QStringList& keys) {
        for (const auto& key : keys) remove(key);
    }
    // Why what was changed cannot be written ("no space left on device"),
    // while it cannot; none for a store that always can.
    virtual std::optional<QString> saveFailure() const { return std::nullopt; }

    // The texts of a list value (of QString, StoredText or QJsonValue items).
    static std::optional<StoredTexts> textsOf(const QVariant& list);
};

} // namespace tw
