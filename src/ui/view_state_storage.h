#pragma once

#include "platform/lifetime.h"
#include "ui/node.h"

#include <QHash>
#include <QVariant>

#include <memory>

namespace tw::ui {

// What a view's state handles share with the host that made it.
struct ViewState::Storage {
    QHash<QString, QVariant> values;
    ViewHost* host = nullptr;
    Lifetime::Watch hostAlive;
    bool live = true;
};

} // namespace tw::ui
