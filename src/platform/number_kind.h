#pragma once

#include <QVariant>

namespace tw {

// The kind of number a value holds, whatever its width: the store, MPRIS
// players and Qt each pick their own type for the same number. A text is
// never a number.
enum class NumberKind {
    none,
    boolean,
    // Signed, or unsigned and narrower than 64 bits: toLongLong() is exact.
    whole,
    // Unsigned 64 bits, which may lie beyond a qint64.
    unsignedWhole,
    real,
};

NumberKind numberKind(const QVariant& value);

} // namespace tw
