#pragma once

#include "platform/defaults_store.h"

#include <QHash>

namespace tw {

// Reads fall through to `base` until a key is written here; writes stay in
// memory, so whatever runs on it never changes the stored file.
class OverlayDefaultsStore final : public DefaultsStore {
public:
    explicit OverlayDefaultsStore(const DefaultsStore& base) : base_(base) {}

    QVariant value(const QString& key) const override {
        const auto it = written_.constFind(key);
        return it != written_.constEnd() ? *it : base_.value(key);
    }
    // An invalid value hides the key of the base as well.
    void setValue(const QString& key, const QVariant& value) override { written_.insert(key, value); }

private:
    const DefaultsStore& base_;
    QHash<QString, QVariant> written_;
};

} // namespace tw
