#pragma once

#include "platform/desktop_settings.h"

#include <QHash>
#include <QPair>

namespace tw::test {

// GSettings strings by schema and key; any other is not installed.
class FakeDesktopSettings final : public DesktopSettings {
public:
    std::optional<QString> gsettingsString(const QString& schema, const QString& key) const override {
        const auto found = strings.find({schema, key});
        return found == strings.end() ? std::nullopt : std::optional<QString>(*found);
    }
    QHash<QPair<QString, QString>, QString> strings;
};

} // namespace tw::test
