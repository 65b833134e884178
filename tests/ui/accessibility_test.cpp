// A view widget as a screen reader meets it: the objects of its built tree,
// kept per identity across rebuilds, acting as clicks would.
#include "platform/manual_main_queue.h"
#include "support/qt_printers.h"
#include "ui/view_accessibility.h"
#include "ui/view_widget.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleValueInterface>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// One object of the tree, copied out so that a whole tree can be compared as a flat list. Depth 0
// is a direct child of the interface that was walked.
struct Shown {
    QAccessible::Role role;
    QString name;
    QString value;
    int depth;
};

// Puts a parent before its children, so a list comes just ahead of its items and an item ahead of
// its button. The interface passed in is not recorded itself.
void walk(QAccessibleInterface* face, int depth, std::vector<Shown>& out) {
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* c = face->child(i);
        out.push_back({c->role(), c->text(QAccessible::Name), c->text(QAccessible::Value), depth});
        walk(c, depth + 1, out);
    }
}

// Searches depth first in tree order and returns the first match, or null. A name that occurs
// twice therefore gives the earlier object: "Delete" finds the button in the notes.txt row, not
// the one in the photo.png row.
QAccessibleInterface* named(QAccessibleInterface* face, const QString& name) {
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* c = face->child(i);
        if (c->text(QAccessible::Name) == name) return c;
        if (QAccessibleInterface* inner = named(c, name)) return inner;
    }
    return nullptr;
}

// A player-like strip: a title, symbol buttons, a toggle, tabs, a list, a
// slider and a search field.
class AccessibleView : public ::testing::Test {
protected:
    AccessibleView() {
        // The name is read while the event is being told, not when a test looks at it: by then the
        // object may be gone, as after ObjectDestroyed, or renamed. An event without an interface
        // is kept with an empty name.
        exposeAccessibleTreeWithoutClient([this](QAccessibleEvent* e) {
            events.push_back({e->type(), e->accessibleInterface() ? e->accessibleInterface()->text(QAccessible::Name)
                                                                    : QString()});
        });
    }
    // The callback must go before the members do. They are destroyed in reverse order, events
    // ahead of widget, so an event told while the widget is torn down would otherwise be appended
    // to a dead vector.
    ~AccessibleView() override { exposeAccessibleTreeWithoutClient({}); }

    // Run by the host for each build. It reads the fixture's members, so a test changes the
    // picture by setting a member and rebuilding. The ids stay the same while names change: "play"
    // is one element whether it is called Play or Pause.
    Node view() {
        std::vector<Node> tabs;
        // The handler holds its own copy of t, since it runs long after the loop variable has
        // gone.
        for (const QString& t : {QStringLiteral("Home"), QStringLiteral("Shelf")})
            tabs.push_back(text(t).button([this, t] { tab = t; host.setNeedsRebuild(); })
                               .accessible({.role = AccessibleRole::pageTab, .name = t, .selected = tab == t})
                               .id(t));
        std::vector<Node> rows;
        // A row's id is its text, so another file name at the same place is another row, not a
        // renamed one.
        for (const QString& r : items)
            rows.push_back(hstack({text(r), symbol("edit-delete")
                                           .button([this, r] {
                                               // Off by default, so that pressing Delete changes
                                               // nothing unless a test asks for it.
                                               if (!removeOnPress) return;
                                               // r is the handler's copy. A reference into items
                                               // would change under the erase as later elements
                                               // move down.
                                               std::erase(items, r);
                                               // Rebuilds at once, inside the press, where the tabs
                                               // only ask for a later rebuild: the pressed button's
                                               // own row disappears while its action is still
                                               // running.
                                               host.rebuild();
                                           })
                                           .accessible(AccessibleRole::button, "Delete")})
                               .onTap([] {})
                               .contextMenu({{"Pin", [this, r] { pinned << r; host.setNeedsRebuild(); }},
                                             MenuItem::divider(),
                                             {"Quick Look", [] {}, false},
                                             {"Remove", [this, r] { std::erase(items, r); host.rebuild(); }}})
                               .accessible({.role = AccessibleRole::listItem, .name = r,
                                            .description = pinned.contains(r) ? "Pinned" : ""})
                               .id(r));
        // The text and the numbers tell the same position in seconds: 1:23 is 60 + 23 = 83 and
        // 3:45 is 180 + 45 = 225.
        Accessibility seek{.role = AccessibleRole::slider, .name = "Position", .value = "1:23 of 3:45", .maximum = 225,
                           .current = 83};
        // Stores whatever it is given, without limiting it, so a test sees exactly what reached
        // the handler.
        seek.setValue = [this](double v) { seeked = v; };
        return vstack({text(title).id("title"),
                       hstack({symbol(playing ? "pause" : "play").button([this] { ++presses; })
                                   .accessible(AccessibleRole::button, playing ? "Pause" : "Play")
                                   .id("play"),
                               text("Open").padding(4).button([] {}).id("open"),
                               color(Qt::gray).frame(20, 10).button([] {})
                                   .accessible({.role = AccessibleRole::toggle, .name = "Shuffle", .checked = shuffle})
                                   .id("shuffle")})
                           .id("controls"),
                       hstack(std::move(tabs)).id("tabs"), vstack(std::move(rows)).id("rows"),
                       color(Qt::white).frame(100, 4).accessible(seek).id("seek"),
                       text("measured").accessible({.hidden = true}),
                       textField(search, "Search", {}, [this](const QString& t) { search = t; host.setNeedsRebuild(); })
                           .frame(100, 20)
                           .id("search")},
                      4)
            .frame(300, 200, align::top);
    }

    // The order of the members matters. The queue and the state that view() reads come before
    // host, which is given both, and host comes before widget, which refers to it; destruction
    // runs the other way.
    tw::ManualMainQueue queue;
    QString title = "Night Drive", tab = "Home", search;
    std::vector<QString> items{"notes.txt", "photo.png"};
    QStringList pinned;
    bool playing = true, shuffle = false, removeOnPress = false;
    int presses = 0;
    // Stays at -1 until the slider's handler has run.
    double seeked = -1;
    ViewHost host{queue, [this](BuildContext&) { return view(); }, QSizeF(300, 200)};
    ViewWidget widget{host};
    std::vector<std::pair<QAccessible::Event, QString>> events;

    // Runs the waiting work first, so the tree is looked at after any rebuild that was asked for.
    // The result is the widget's own interface, the root below which walk() and named() search.
    QAccessibleInterface* face() {
        queue.runPending();
        return QAccessible::queryAccessibleInterface(&widget);
    }
    // Goes through the queue, as a handler's request does, rather than building inside the call.
    void rebuild() {
        host.setNeedsRebuild();
        queue.runPending();
        // And what it left for the next turn.
        queue.runPending();
    }
};

// The list also shows what is left out: the hidden text, the row's own text beside its Delete
// button, and the "controls" stack, whose buttons stand at depth 0. The stacks around the tabs and
// the rows declare no role, yet appear as a tab list and a list.
TEST_F(AccessibleView, ExposesEachControlAndTextWithItsRoleNameAndValue) {
    std::vector<Shown> shown;
    walk(face(), 0, shown);
    const std::vector<Shown> expected{
        {QAccessible::StaticText, "Night Drive", "", 0},
        {QAccessible::Button, "Pause", "", 0},
        // Undeclared: the text it shows names it.
        {QAccessible::Button, "Open", "", 0},
        {QAccessible::CheckBox, "Shuffle", "", 0},
        {QAccessible::PageTabList, "", "", 0},
        {QAccessible::PageTab, "Home", "", 1},
        {QAccessible::PageTab, "Shelf", "", 1},
        {QAccessible::List, "", "", 0},
        {QAccessible::ListItem, "notes.txt", "", 1},
        {QAccessible::Button, "Delete", "", 2},
        {QAccessible::ListItem, "photo.png", "", 1},
        {QAccessible::Button, "Delete", "", 2},
        {QAccessible::Slider, "Position", "1:23 of 3:45", 0},
        {QAccessible::EditableText, "Search", "", 0},
    };
    // Stops here on a difference in length, as the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].role, expected[i].role) << i;
        EXPECT_EQ(shown[i].name, expected[i].name) << i;
        EXPECT_EQ(shown[i].value, expected[i].value) << i;
        EXPECT_EQ(shown[i].depth, expected[i].depth) << i;
    }
    QAccessibleInterface* view = face();
    EXPECT_TRUE(named(view, "Home")->state().selected);
    EXPECT_FALSE(named(view, "Shelf")->state().selected);
    EXPECT_TRUE(named(view, "Shuffle")->state().checkable);
    EXPECT_FALSE(named(view, "Shuffle")->state().checked);
    EXPECT_TRUE(named(view, "Pause")->state().focusable);
    EXPECT_TRUE(named(view, "Night Drive")->state().readOnly);
    auto* value = named(view, "Position")->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 83);
    EXPECT_EQ(value->maximumValue().toDouble(), 225);
    // Readers speak the number: the time shown goes with it.
    EXPECT_EQ(named(view, "Position")->text(QAccessible::Description), "1:23 of 3:45");
    // The "controls" stack lies between the two in the view but has no object, so the button's
    // parent is the root.
    EXPECT_EQ(named(view, "Pause")->parent(), view);
    EXPECT_EQ(named(view, "Delete")->parent()->text(QAccessible::Name), "notes.txt");
}

TEST_F(AccessibleView, ARebuildKeepsEachLivingObjectAndTellsWhatChanged) {
    QAccessibleInterface* view = face();
    QAccessibleInterface* pause = named(view, "Pause");
    QAccessibleInterface* photo = named(view, "photo.png");
    QAccessibleInterface* titleText = named(view, "Night Drive");
    // The id is kept because the pointer may not be used once the object has gone. Looking up an
    // id that is no longer registered gives null.
    const QAccessible::Id photoId = QAccessible::uniqueId(photo);
    ASSERT_TRUE(pause && photo && titleText);
    // Drops what the first build told, so that the counts below belong to the rebuild alone.
    events.clear();

    playing = false;
    shuffle = true;
    title = "Morning";
    items = {"notes.txt", "song.mp3"};
    rebuild();

    // The same pointer under a new name: the object follows the element's identity, not its text.
    EXPECT_EQ(named(view, "Play"), pause);
    EXPECT_EQ(named(view, "Morning"), titleText);
    EXPECT_TRUE(named(view, "Shuffle")->state().checked);
    EXPECT_EQ(named(view, "photo.png"), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(photoId), nullptr);
    ASSERT_NE(named(view, "song.mp3"), nullptr);
    // True only for exactly one such event, so a change told twice fails like one never told.
    // Since names are recorded at the time of the event, a renaming is found under the new name.
    const auto told = [&](QAccessible::Event type, const QString& name) {
        return std::count(events.begin(), events.end(), std::pair{type, name}) == 1;
    };
    EXPECT_TRUE(told(QAccessible::NameChanged, "Play"));
    EXPECT_TRUE(told(QAccessible::NameChanged, "Morning"));
    EXPECT_TRUE(told(QAccessible::StateChanged, "Shuffle"));
    EXPECT_TRUE(told(QAccessible::ObjectDestroyed, "photo.png"));
    EXPECT_TRUE(told(QAccessible::ObjectCreated, "song.mp3"));
    // Only the button in the song.mp3 row is new. The one in the notes.txt row has the same name
    // but keeps its object, so the count stays at one.
    EXPECT_TRUE(told(QAccessible::ObjectCreated, "Delete"));
    EXPECT_FALSE(told(QAccessible::NameChanged, "Pause"));

    // Nothing changed: nothing to tell.
    events.clear();
    rebuild();
    EXPECT_TRUE(events.empty());
}

TEST_F(AccessibleView, ActsAsAClickWouldAndSetsValuesAndText) {
    QAccessibleInterface* view = face();
    QAccessibleInterface* pause = named(view, "Pause");
    ASSERT_EQ(pause->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The handler runs inside the call: presses is read next without running the queue.
    pause->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 1);

    named(view, "Shelf")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The tab's handler only asks for a rebuild, and the selected state comes from the built view,
    // so the queue has to run before it is read.
    queue.runPending();
    EXPECT_TRUE(named(view, "Shelf")->state().selected);
    EXPECT_EQ(named(view, "Shuffle")->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::toggleAction()});

    named(view, "Position")->valueInterface()->setCurrentValue(100);
    EXPECT_EQ(seeked, 100);
    // 1000 lies past the maximum of 225. The handler stores what it gets, so 225 here means the
    // value was limited before the handler was called.
    named(view, "Position")->valueInterface()->setCurrentValue(1000);
    EXPECT_EQ(seeked, 225);

    QAccessibleInterface* field = named(view, "Search");
    field->editableTextInterface()->insertText(0, "song");
    queue.runPending();
    EXPECT_EQ(search, "song");
    EXPECT_EQ(field->text(QAccessible::Value), "song");
    // Replaces the characters from 0 up to but not including 2: "so" of "song" becomes "lo", which
    // gives "long". The field's handler has run by the time the call returns.
    field->editableTextInterface()->replaceText(0, 2, "lo");
    EXPECT_EQ(search, "long");
    // The end is exclusive here too: positions 1 and 2 of "long" are "on".
    EXPECT_EQ(field->textInterface()->text(1, 3), "on");
    // Plain text has nothing to press, so it offers no action interface at all.
    EXPECT_EQ(named(view, "Night Drive")->actionInterface(), nullptr);
}

// What the pointer's menu offers an item is a named action of the item's,
// run as the menu runs it; what the picture marks on it is its description.
TEST_F(AccessibleView, OffersTheMenusEntriesAsNamedActions) {
    QAccessibleInterface* view = face();
    QAccessibleInterface* notes = named(view, "notes.txt");
    ASSERT_NE(notes->actionInterface(), nullptr);
    // A disabled entry and the dividers are left out.
    EXPECT_EQ(notes->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), "Pin", "Remove"}));
    EXPECT_TRUE(notes->text(QAccessible::Description).isEmpty());
    events.clear();
    notes->actionInterface()->doAction("Pin");
    // Not among the names offered, as the entry is disabled. Asking for it by name all the same
    // must leave pinned with its single entry.
    notes->actionInterface()->doAction("Quick Look");
    rebuild();
    EXPECT_EQ(pinned, QStringList{"notes.txt"});
    EXPECT_EQ(notes->text(QAccessible::Description), "Pinned");
    EXPECT_EQ(std::count(events.begin(), events.end(), std::pair{QAccessible::DescriptionChanged, QString("notes.txt")}),
              1);

    // An action that removes its own object ends safely.
    named(view, "photo.png")->actionInterface()->doAction("Remove");
    rebuild();
    EXPECT_EQ(items, std::vector<QString>{"notes.txt"});
    EXPECT_EQ(named(view, "photo.png"), nullptr);
}

// The keyboard's control is the reader's focus.
TEST_F(AccessibleView, TellsWhereTheKeyboardMoved) {
    // Called for its effect: the queue is run and the widget's interface is created before any
    // event is expected.
    face();
    QString pause;
    // The signal carries an element's identity, which is looked up here through the declared name
    // instead of being spelled out.
    host.root()->forEach([&](Element& e) {
        if (e.data().accessibility && e.data().accessibility->name == "Pause") pause = e.identity;
    });
    events.clear();
    emit host.focusedControlChanged(pause);
    EXPECT_EQ(std::count(events.begin(), events.end(), std::pair{QAccessible::Focus, QStringLiteral("Pause")}), 1);
    events.clear();
    // An empty identity means that no control has the focus. The control that lost it tells of
    // this as a change of its state.
    emit host.focusedControlChanged(QString());
    EXPECT_EQ(std::count(events.begin(), events.end(), std::pair{QAccessible::StateChanged, QStringLiteral("Pause")}),
              1);
}

// A reader drops news of the focus from a window not active yet: it is
// told again once the window is, after what Qt tells of the activation (the
// widget's own focus), since a reader speaks what it heard of last.
TEST_F(AccessibleView, TellsTheFocusAgainWhenTheWindowBecomesActive) {
    face();
    host.beginKeyboardNavigation();
    // The current page's tab.
    ASSERT_TRUE(named(face(), "Home")->state().focused);
    // The focus told when navigation began must not count as the repeated one.
    events.clear();
    QEvent activated(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&widget, &activated);
    // Qt's own, as QApplication sends it once the window is active.
    QAccessibleEvent panelFocus(&widget, QAccessible::Focus);
    // Sent before the queue runs, so a repeat that waits for the queue comes after it. Told
    // directly on activation, the repeat would not be the last event.
    sendAccessibleTreeEvent(panelFocus);
    queue.runPending();
    EXPECT_EQ(std::count(events.begin(), events.end(), std::pair{QAccessible::Focus, QStringLiteral("Home")}), 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::pair(QAccessible::Focus, QStringLiteral("Home")));
}

// The press rebuilds the view without the control pressed: its interface
// outlives the call and goes on the next turn.
TEST_F(AccessibleView, APressThatRemovesItsControlEndsSafely) {
    QAccessibleInterface* view = face();
    QAccessibleInterface* row = named(view, "photo.png");
    ASSERT_NE(row, nullptr);
    // The row's only child is its Delete button. Its id is taken now, while the object surely
    // exists.
    const QAccessible::Id id = QAccessible::uniqueId(row->child(0));
    removeOnPress = true;
    row->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    queue.runPending();
    EXPECT_EQ(named(view, "photo.png"), nullptr);
    // The first turn showed the row gone from the tree; after this second one the button's
    // interface is no longer registered either.
    queue.runPending();
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

// Where each object shows, in the screen's logical coordinates, whatever
// the scale (this case runs again with QT_SCALE_FACTOR=2).
TEST_F(AccessibleView, ObjectsShowWhereTheirElementsAreDrawn) {
    widget.move(40, 30);
    widget.show();
    // Gives 0 when the variable is not set, so an ordinary run skips the check of the ratio.
    const double scale = qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
    if (scale > 1) {
        EXPECT_EQ(widget.devicePixelRatioF(), scale);
    }
    QAccessibleInterface* view = face();
    // Frames are relative to the view, object rectangles to the screen; this point is the
    // difference between the two.
    const QPoint origin = widget.mapToGlobal(QPoint());
    for (const QString& name : {QStringLiteral("Pause"), QStringLiteral("Position"), QStringLiteral("Search")}) {
        QAccessibleInterface* o = named(view, name);
        ASSERT_NE(o, nullptr) << name.toStdString();
        QRectF drawn;
        host.root()->forEach([&](Element& e) {
            if (e.data().accessibility && e.data().accessibility->name == name) drawn = e.frame;
            // The search field declares no accessibility of its own, so it is found by its kind.
            if (e.kind() == NodeKind::textField && name == "Search") drawn = e.frame;
        });
        // If no element matched, drawn is still an empty rectangle, and the case stops here
        // instead of comparing against it.
        ASSERT_FALSE(drawn.isEmpty()) << name.toStdString();
        EXPECT_EQ(o->rect(), drawn.translated(origin).toAlignedRect()) << name.toStdString();
        // The way back: the object found at the centre of the rectangle is the one that reported
        // it.
        EXPECT_EQ(view->childAt(o->rect().center().x(), o->rect().center().y()), o) << name.toStdString();
    }
    // The tabs' list covers its tabs.
    QAccessibleInterface* home = named(view, "Home");
    EXPECT_TRUE(home->parent()->rect().contains(home->rect()));
}

} // namespace
