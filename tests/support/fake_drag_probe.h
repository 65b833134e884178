#pragma once

#include "platform/drag_probe.h"

namespace tw::test {

// Drag data a test offers: `offer` stands for a new drag source.
class FakeDragProbe final : public DragProbe {
public:
    long changeCount() const override { return count; }
    QStringList types() const override { return offered; }

    void offer(QStringList types) {
        ++count;
        offered = std::move(types);
    }

    long count = 0;
    QStringList offered;
};

} // namespace tw::test
