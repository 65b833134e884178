#pragma once

#include "platform/defaults_store.h"

#include <QHash>

namespace tw {

// Reads fall through to `below`; writes and removals stay in memory, so a
// run on it never changes what the user stored.
class OverlayDefaultsStore final : public DefaultsStore {
public:
    explicit OverlayDefaultsStore(const DefaultsStore& below) : below_(below) {}
    QVariant value(const QString& key) const override {
        const auto it = written_.constFind(key);
        return it != written_.constEnd() ? *it : below_.value(key);
    }
    std::optional<StoredTexts> texts(const QString& key) const override {
        const auto it = written_.constFind(key);
        return it != written_.constEnd() ? textsOf(*it) : below_.texts(key);
    }
    // An invalid value hides the key below.
    void setValue(const QString& key, const QVariant& value) override { written_.insert(key, value); }
    // Nothing is written here: what the store below says.
    std::optional<QString> saveFailure() const override { return below_.saveFailure(); }

private:
    const DefaultsStore& below_;
    QHash<QString, QVariant> written_;
};

} // namespace tw
