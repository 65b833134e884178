#include "platform/number_kind.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tw {
namespace {

// The store, MPRIS players and Qt give the same number in many types; a
// text that spells a number is none.
TEST(NumberKindTest, EveryWidthIsANumberAndATextIsNot) {
    struct Case {
        QVariant value;
        NumberKind kind;
    };
    for (const Case& c : {
             Case{true, NumberKind::boolean},
             Case{QVariant::fromValue<uchar>(7), NumberKind::whole},
             Case{QVariant::fromValue<short>(-7), NumberKind::whole},
             Case{QVariant::fromValue<ushort>(7), NumberKind::whole},
             Case{-7, NumberKind::whole},
             Case{7u, NumberKind::whole},
             Case{qint64(-7), NumberKind::whole},
             Case{quint64(7), NumberKind::unsignedWhole},
             Case{1.5f, NumberKind::real},
             Case{1.5, NumberKind::real},
             Case{QStringLiteral("40"), NumberKind::none},
             Case{QVariantList{1}, NumberKind::none},
             Case{QVariant(), NumberKind::none},
         }) {
        SCOPED_TRACE(c.value.typeName() ? c.value.typeName() : "invalid");
        EXPECT_EQ(numberKind(c.value), c.kind);
    }
}

} // namespace
} // namespace tw
