// The collapsed notch as a screen reader meets it: its readouts read as the
// texts they show, the ones that act as buttons named by them, and a
// readout that gave way is not there.
#include "support/closed_fixture.h"
#include "support/qt_printers.h"
#include "ui/accessible_tree.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

void flatten(const std::vector<ui::AccessibleObject>& objects, std::vector<const ui::AccessibleObject*>& out) {
    for (const auto& o : objects) {
        out.push_back(&o);
        flatten(o.children, out);
    }
}

TEST_F(ClosedViewTest, AClosedNotchReadsItsReadoutsAsTheTextsTheyShow) {
    showACrowdedRow();
    const std::vector<ui::AccessibleObject> top = ui::accessibleObjects(*host->host().root());
    std::vector<const ui::AccessibleObject*> all;
    flatten(top, all);
    QStringList read;
    for (const auto* o : all) {
        EXPECT_FALSE(o->name.trimmed().isEmpty()) << o->identity.toStdString();
        read << o->name;
    }
    // The body opens the notch on a click, but a reader meets what it shows.
    EXPECT_GT(top.size(), 2u) << read.join(" | ").toStdString();
    EXPECT_TRUE(read.contains("12%")) << read.join(" | ").toStdString();
    EXPECT_TRUE(read.contains("54%")) << read.join(" | ").toStdString();
    // The next event gave way: nothing of it is read.
    for (const QString& name : read) EXPECT_FALSE(name.contains("Design review")) << name.toStdString();
}

} // namespace
} // namespace tw::test
