#pragma once

#include "platform/defaults_store.h"

#include <QMap>

namespace tw::test {

// An in-memory defaults store that counts its writes.
class MemoryDefaultsStore final : public DefaultsStore {
public:
    QVariant value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        ++writes;
        if (value.isValid()) values.insert(key, value);
        else values.remove(key);
    }
    std::optional<QString> saveFailure() const override { return failure; }
    QMap<QString, QVariant> values;
    int writes = 0;
    // What a store whose writes fail says.
    std::optional<QString> failure;
};

} // namespace tw::test
