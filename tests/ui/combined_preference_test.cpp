/*
 * Checks that values published by key are gathered and handed over as one map when the queue runs.
 * Within one pass the larger value of a key wins; a later pass replaces the keys it publishes and
 * keeps the rest. A preference destroyed before the queue runs delivers nothing.
 */
#include "platform/manual_main_queue.h"
#include "ui/combined_preference.h"

#include <gtest/gtest.h>

namespace tw::ui {
namespace {

enum class Side { left, right };

TEST(CombinedPreference, DeliversOneMapPerTurnKeepingTheLargerValueAndEarlierKeys) {
    ManualMainQueue queue;
    std::vector<std::map<Side, double>> deliveries;
    CombinedPreference<Side> pref(queue, [&](const auto& map) { deliveries.push_back(map); });

    pref.publish(Side::left, 40);
    pref.publish(Side::right, 30);
    pref.publish(Side::left, 25); // same pass: the larger stays
    EXPECT_TRUE(deliveries.empty()) << "nothing is handed over inside the layout pass";
    queue.runPending();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0], (std::map<Side, double>{{Side::left, 40}, {Side::right, 30}}));

    // A later pass that changes one side replaces it and keeps the other.
    pref.publish(Side::left, 10);
    queue.runPending();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[1], (std::map<Side, double>{{Side::left, 10}, {Side::right, 30}}));
    // Nothing was published since the last delivery, so this turn adds none.
    queue.runPending();
    EXPECT_EQ(deliveries.size(), 2u);
}

TEST(CombinedPreference, GoneBeforeTheTurnDeliversNothing) {
    ManualMainQueue queue;
    int deliveries = 0;
    {
        CombinedPreference<Side> pref(queue, [&](const auto&) { ++deliveries; });
        pref.publish(Side::left, 1);
    }
    // The work may still be queued here although the preference it was for has gone.
    queue.runPending();
    EXPECT_EQ(deliveries, 0);
}

} // namespace
} // namespace tw::ui
