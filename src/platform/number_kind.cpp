/*
 * Sorts a value by its stored type alone, without trying a conversion, so the text "12" gives
 * none.
 */
#include "platform/number_kind.h"

namespace tw {

NumberKind numberKind(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return NumberKind::boolean;
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: return NumberKind::whole;
    case QMetaType::ULongLong: return NumberKind::unsignedWhole;
    case QMetaType::Float:
    case QMetaType::Double: return NumberKind::real;
    // An invalid QVariant ends here too, so it needs no check beforehand.
    default: return NumberKind::none;
    }
}

} // namespace tw
