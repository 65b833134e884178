// The collapsed notch as a screen reader meets it: each readout reads as its
// kind and the texts it shows, the ones that act as buttons too, and a
// readout that gave way is not there.
#include "support/closed_fixture.h"
#include "support/qt_printers.h"
#include "ui/accessible_tree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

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
    EXPECT_TRUE(read.contains("CPU 12%")) << read.join(" | ").toStdString();
    EXPECT_TRUE(read.contains("Memory 54%")) << read.join(" | ").toStdString();
    // The next event gave way: nothing of it is read.
    for (const QString& name : read) EXPECT_FALSE(name.contains("Design review")) << name.toStdString();
}

// A figure alone says nothing of what it counts: the battery's button is
// "Battery 82%", not "82%"; a symbol alone reads its tool tip.
TEST_F(ClosedViewTest, EachReadoutIsNamedByItsKindAndWhatItShows) {
    settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::battery, NotchWidget::cpu});
    settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::moonPhase});
    readouts.statsState = {0.12, 0.54, 0.5, 24'300'000'000, "12%", "54%"};
    show();
    std::vector<const ui::AccessibleObject*> all;
    flatten(ui::accessibleObjects(*host->host().root()), all);
    std::map<QString, ui::AccessibleRole> read;
    for (const auto* o : all) read[o->name] = o->role;
    QStringList names;
    for (const auto& [name, role] : read) names << name;
    const std::string heard = names.join(" | ").toStdString();
    ASSERT_TRUE(read.count("Battery 82%")) << heard;
    EXPECT_EQ(read["Battery 82%"], ui::AccessibleRole::button);
    ASSERT_TRUE(read.count("CPU 12%")) << heard;
    EXPECT_EQ(read["CPU 12%"], ui::AccessibleRole::button);
    EXPECT_FALSE(read.count("82%")) << heard;
    EXPECT_EQ(std::count_if(names.cbegin(), names.cend(), [](const QString& n) { return n.startsWith("Moon phase "); }),
              1)
        << heard;
}

} // namespace
} // namespace tw::test
