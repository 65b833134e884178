/*
 * Checks the rules of keyboard focus on bare elements, without a host or widget. The focus is held
 * as an identity, and the current controls are passed in when it steps or when controls have gone.
 * Whether its ring shows depends on how the focus was moved and on whether the ring was hidden
 * since.
 */
#include "ui/control_focus.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// Controls known by identity alone: what the focus steps through.
struct Controls {
    explicit Controls(const QStringList& ids) {
        for (const QString& id : ids) {
            auto e = std::make_unique<Element>();
            e->identity = id;
            list.push_back(e.get());
            owned.push_back(std::move(e));
        }
    }
    std::vector<std::unique_ptr<Element>> owned;
    // Borrowed pointers into owned, valid as long as this object lives.
    std::vector<Element*> list;
};

TEST(ControlFocus, SteppingWrapsAndStartsFromEitherEnd) {
    struct Case {
        QString focused;
        int step;
        QString next;
    };
    const Controls controls({"a", "b", "c"});
    // An identity that is not in the list counts as no focus: "gone" steps to the first or last
    // control, just as an empty one does.
    for (const Case& c : std::vector<Case>{{"", 1, "a"},
                                           {"", -1, "c"},
                                           {"a", -1, "c"},
                                           {"c", 1, "a"},
                                           {"b", 1, "c"},
                                           {"gone", 1, "a"},
                                           {"gone", -1, "c"}}) {
        ControlFocus focus;
        focus.moveTo(c.focused, true);
        EXPECT_EQ(focus.stepped(controls.list, c.step), c.next) << c.focused.toStdString() << " " << c.step;
    }
    EXPECT_EQ(ControlFocus().stepped({}, 1), QString());
}

TEST(ControlFocus, AFocusedControlThatGoesPassesTheFocusOn) {
    struct Case {
        QStringList left;
        bool moved;
        QString focused;
    };
    const QStringList before{"a", "b", "c", "d"};
    // The focus is on "b". When it goes, the next control of the old order that is left takes
    // over: "c", or "d" if "c" went too. With only "a" left, none follows, and the focus falls
    // back to it.
    for (const Case& c : std::vector<Case>{{{"a", "b", "d"}, false, "b"},
                                           {{"a", "c", "d"}, true, "c"},
                                           {{"a", "d"}, true, "d"},
                                           {{"a"}, true, "a"},
                                           {{}, true, ""}}) {
        ControlFocus focus;
        focus.moveTo("b", true);
        const Controls now(c.left);
        EXPECT_EQ(focus.follow(before, now.list), c.moved) << c.left.join(',').toStdString();
        EXPECT_EQ(focus.control(), c.focused) << c.left.join(',').toStdString();
    }
    // Without a focus nothing follows.
    ControlFocus none;
    EXPECT_FALSE(none.follow(before, Controls({"a"}).list));
    EXPECT_TRUE(none.control().isEmpty());
}

TEST(ControlFocus, TheRingShowsFromTheKeyboardUntilThePointerTakesOver) {
    ControlFocus focus;
    EXPECT_TRUE(focus.moveTo("a", false));
    EXPECT_FALSE(focus.showsRing());
    // False because the control is the same, yet the ring now shows.
    EXPECT_FALSE(focus.moveTo("a", true));
    EXPECT_TRUE(focus.showsRing());
    EXPECT_TRUE(focus.hideRing());
    EXPECT_FALSE(focus.hideRing());
    EXPECT_EQ(focus.control(), "a");
    // Where the ring was drawn and where it is are repainted, once.
    const QRectF first(0, 0, 10, 10), second(20, 0, 10, 10);
    EXPECT_EQ(focus.ringMovedTo(first), first);
    EXPECT_TRUE(focus.ringMovedTo(first).isEmpty());
    // The union spans both places: x from 0 to 30.
    EXPECT_EQ(focus.ringMovedTo(second), first | second);
    EXPECT_EQ(focus.ringMovedTo({}), second);
}

} // namespace
