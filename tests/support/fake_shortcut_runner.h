#pragma once

#include "platform/shortcut_runner.h"

#include <QStringList>

namespace tw::test {

// Records every launch; fails them with `failure` when one is set.
class FakeShortcutRunner final : public ShortcutRunner {
public:
    QStringList launched;
    std::optional<QString> failure;

    std::optional<QString> launch(const QString& name) override {
        launched << name;
        return failure;
    }
};

} // namespace tw::test
