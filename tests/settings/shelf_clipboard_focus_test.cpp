/*
 * Drives the shelf, clipboard and focus pages as a user would and checks both what the page shows
 * and what reaches the settings or the managers behind it. Most tests build a page over the
 * fixture's services, call show, then click controls or write settings directly. show hooks the
 * page's refresh to settings changes, whereas a change to a fake, such as the desktop settings or
 * the script engine, is followed by page.refresh(). Work on the manual queue waits for runPending,
 * and settle carries out pending widget deletions. Site cleaning and time wording are checked
 * without a page.
 */
#include "platform/linux/inotify_folder_watch.h"
#include "service_pages.h"
#include "settings/clipboard_page.h"
#include "settings/focus_page.h"
#include "settings/shelf_page.h"
#include "shelf/download_watcher.h"
#include "support/child_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace tw::test {
namespace {

namespace k = key;

// Carries out deletions asked for with deleteLater, which Qt otherwise holds until control returns
// to the event loop. The tests call it after list edits, so that discarded widgets are not left
// among the live ones.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The index must be in range, since at() throws otherwise. An item without a child named "remove"
// gives null.
QToolButton* removeButton(ListRow* list, int index) {
    return list->items().at(size_t(index))->findChild<QToolButton*>("remove");
}

// Makes the folder if needed and writes one byte, replacing a file of that name. The QFile closes
// as the function returns, so the content is on disk by the time the caller has the path.
QString fileIn(const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return file.fileName();
}

TEST_F(ServicePages, ShelfWalksItsRowsInOrderAndActs) {
    ShelfPage page(services);
    QStringList picks;
    // The chooser stands in for the dialog and holds `picks` by reference, so assigning to `picks`
    // later decides what the next click on the add button returns. It starts empty, which acts as
    // a cancelled dialog.
    page.setFolderChooser([&](QWidget*) { return picks; });
    show(page);
    // labels puts section headers in brackets and does not skip hidden rows. "Watching" comes up
    // twice, under Screenshots and under Downloads, so a lookup by that label needs its position:
    // 0 for the first, 1 for the second.
    EXPECT_EQ(labels(page),
              (QStringList{"[Shelf]", "Enable the shelf", "Open the shelf when a drag starts",
                           "Detect drags anywhere on screen", "[Dragging out]", "Copy instead of moving",
                           "Remove items once dragged out", "[Screenshots]", "Catch new screenshots automatically",
                           "Catch screen recordings too", "Watching", "[Housekeeping]", "Remove items after",
                           "[Send-to folders]", "Add a folder…", "[Downloads]", "Announce finished downloads",
                           "Put finished downloads on the shelf", "Watching", "[Contents]", "Items on the shelf",
                           "Clear the shelf"}));
    EXPECT_EQ(captions(page),
              (QStringList{"New screenshots land on the shelf on their own, so there is nothing to drag.",
                           "Folders listed here appear in the shelf so an item can be filed with one click."}));
    // show sets the counter to zero after its own refresh, so this covers what happened from then
    // on: reading the page must not store anything.
    EXPECT_EQ(store.writes, 0);

    // Dependants dim and keep their values.
    EXPECT_FALSE(page.row("Remove items once dragged out")->isEnabled());
    QTest::mouseClick(row<ToggleRow>(page, "Enable the shelf")->control(), Qt::LeftButton);
    EXPECT_FALSE(settings.get(k::shelfEnabled));
    EXPECT_FALSE(page.row("Open the shelf when a drag starts")->isEnabled());
    EXPECT_FALSE(page.row("Detect drags anywhere on screen")->isEnabled());
    // The row is dimmed by the click above, but its setting must still be true, so that turning
    // the shelf back on restores the user's choice.
    EXPECT_TRUE(settings.get(k::openShelfByDefault));
    // The shelf is still switched off here, so the row coming alive shows that it follows
    // copyOnDrag and is not held back by the shelf switch.
    settings.set(k::copyOnDrag, false);
    EXPECT_TRUE(page.row("Remove items once dragged out")->isEnabled());
    settings.set(k::catchScreenshots, false);
    EXPECT_FALSE(page.row("Catch screen recordings too")->isEnabled());
    settings.set(k::catchDownloads, false);
    EXPECT_FALSE(page.row("Put finished downloads on the shelf")->isEnabled());

    // The watched folder as the desktop's screenshot tool names it.
    const QString shots = home.path() + "/Shots";
    QDir().mkpath(shots);
    desktopSettings.strings[{"org.gnome.gnome-screenshot", "auto-save-directory"}] = "file://" + shots;
    page.refresh();
    auto* watching = row<CustomRow>(page, "Watching");
    EXPECT_EQ(static_cast<QLabel*>(watching->content())->text(), shots);
    render(page, "Shelf watching the screenshot tool's folder");

    // Expiry: hours by name; a stored number without a name selects nothing.
    auto* expiry = row<PickerRow>(page, "Remove items after");
    ASSERT_EQ(expiry->control()->count(), 5);
    EXPECT_EQ(expiry->control()->itemText(3), "1 day");
    EXPECT_EQ(expiry->control()->currentText(), "Never");
    // Emitting activated imitates a user's choice without moving the box itself. The fifth entry
    // stands for a week: 7 x 24 = 168 hours.
    expiry->control()->activated(4);
    EXPECT_EQ(settings.get(k::shelfExpiryHours), 168);
    // No entry stands for 5 hours, so the box must show no selection rather than a near match, and
    // the stored number is left alone.
    settings.set(k::shelfExpiryHours, qint64(5));
    EXPECT_EQ(expiry->control()->currentIndex(), -1);

    // Folders: appended once each, in the order chosen; a cancelled pick
    // writes nothing; a row's button removes every equal entry.
    ListRow* folders = list(page, "Send-to folders");
    ASSERT_NE(folders, nullptr);
    EXPECT_TRUE(folders->items().empty());
    auto* add = row<ButtonRow>(page, "Add a folder…");
    store.writes = 0;
    QTest::mouseClick(add->button(), Qt::LeftButton);
    EXPECT_EQ(store.writes, 0);
    picks = {"/data/Invoices"};
    QTest::mouseClick(add->button(), Qt::LeftButton);
    // Invoices is already listed, so this pick adds Photos and nothing else. The trailing slash
    // stays in the stored path, while the row still reads "Photos" and not an empty name.
    picks = {"/data/Invoices", "/data/Photos/"};
    QTest::mouseClick(add->button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings.get(k::shelfFolderTargets), (QStringList{"/data/Invoices", "/data/Photos/"}));
    EXPECT_EQ(folders->itemTexts(), (QStringList{"Invoices", "Photos"}));
    // Written directly because the add button refuses duplicates. Removing the first row takes out
    // both copies of /a/One and leaves /b/Two, so the next removal at index 0 empties the list.
    settings.set(k::shelfFolderTargets, QStringList{"/a/One", "/b/Two", "/a/One"});
    settle();
    QTest::mouseClick(removeButton(folders, 0), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings.get(k::shelfFolderTargets), QStringList{"/b/Two"});
    QTest::mouseClick(removeButton(folders, 0), Qt::LeftButton);
    settle();
    // Removing the last folder stores an empty list under the key instead of dropping the key.
    // Both checks are needed, because the setting could read as empty either way.
    EXPECT_TRUE(store.values.contains("shelfFolderTargets"));
    EXPECT_TRUE(settings.get(k::shelfFolderTargets).isEmpty());

    // Contents: the count follows the shelf; clearing needs items.
    auto* count = row<ValueRow>(page, "Items on the shelf");
    auto* clear = row<ButtonRow>(page, "Clear the shelf");
    EXPECT_EQ(count->value()->text(), "0");
    EXPECT_FALSE(clear->isEnabled());
    // The count and the button must follow the shelf itself: nothing here changes a page control
    // or calls refresh between the two additions and the checks.
    ASSERT_TRUE(shelf.add(QUrl::fromLocalFile(fileIn(home.path() + "/docs", "a.txt")), false));
    ASSERT_TRUE(shelf.add(QUrl::fromLocalFile(fileIn(home.path() + "/docs", "b.txt")), false));
    EXPECT_EQ(count->value()->text(), "2");
    EXPECT_TRUE(clear->isEnabled());
    QTest::mouseClick(clear->button(), Qt::LeftButton);
    EXPECT_TRUE(shelf.items().empty());
    EXPECT_EQ(count->value()->text(), "0");
    EXPECT_TRUE(QFile::exists(home.path() + "/docs/a.txt"));  // the user's own file stays
}

// Each send-to folder shows by its name, as text, with its folder symbol,
// its whole path as tool tip and its remove button.
// While a watched folder is missing its row says so, and follows the watcher
// once the folder appears.
TEST_F(ServicePages, ShelfSaysWhichFolderAWatcherWaitsFor) {
    InotifyFolderWatch folders;
    // This watcher works on real folders through inotify, with the fixture's queue in between. It
    // is declared before the page, so it is destroyed after it and the pointer handed out below
    // stays valid for the page's whole life.
    DownloadWatcher downloads({settings, notifications, queue, folders, files, notches, {}});
    downloads.start();
    queue.runPending();
    const QString folder = DownloadWatcher::downloadsFolder();
    // The rest of the test needs a missing Downloads folder to begin with, so it stops here if the
    // watcher is not waiting for that one.
    ASSERT_EQ(downloads.waitingFor(), folder);
    services.downloadWatcher = [&]() -> const FolderCatcher* { return &downloads; };
    ShelfPage page(services);
    show(page);
    // Position 1 picks the Downloads row, as the Screenshots row has the same label. The row is
    // looked up on each call, so the text is the current one even if the page has replaced its
    // content.
    const auto shown = [&] { return static_cast<QLabel*>(row<CustomRow>(page, "Watching", 1)->content())->text(); };
    EXPECT_EQ(shown(), "waiting for " + folder + " to be created");
    render(page, "Shelf waiting for Downloads");

    ASSERT_TRUE(QDir().mkpath(folder));
    // Two things have to move while waiting: Qt's event loop, which brings in news from the file
    // system, and the manual queue, which runs what was posted to it. Leaving out either could let
    // the five seconds run out.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        queue.runPending();
        return downloads.isWatching();
    }, 5.0));
    EXPECT_EQ(shown(), folder);
}

TEST_F(ServicePages, ShelfShowsEachFolderByNameWithItsPath) {
    // The second path has a space and a trailing slash, and its name must still come out as
    // "Design reviews". Both are stored before the page exists, so the list is filled from saved
    // settings rather than by an edit.
    const QStringList folders{home.path() + "/Invoices", "/srv/shared/Design reviews/"};
    settings.set(k::shelfFolderTargets, folders);
    ShelfPage page(services);
    show(page);
    const auto items = list(page, "Send-to folders")->items();
    ASSERT_EQ(items.size(), 2u);
    const QStringList names{"Invoices", "Design reviews"};
    for (size_t i = 0; i < items.size(); ++i) {
        auto* caption = items[i]->findChild<QLabel*>("text");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), names[int(i)]);
        EXPECT_EQ(caption->textFormat(), Qt::PlainText);
        EXPECT_TRUE(caption->isVisible());
        EXPECT_FALSE(items[i]->findChild<QLabel*>("icon")->pixmap().isNull());
        EXPECT_TRUE(items[i]->findChild<QToolButton*>("remove")->isVisible());
        QTextDocument tip;
        // The tool tip is read as markup and compared as drawn text, so characters escaped for
        // HTML still match. It keeps the path as stored, trailing slash included.
        tip.setHtml(items[i]->toolTip());
        EXPECT_EQ(tip.toPlainText(), folders[int(i)]);
    }
    expectRowsShow(page, "Shelf");
    render(page, "Shelf");
}

// The chooser behind "Add a folder…" takes several folders in one go.
TEST(ShelfFolderChooser, TakesSeveralFoldersAtOnce) {
    TempHome home;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) ASSERT_TRUE(QDir(home.path()).mkpath(name));
    // A plain file among the folders: the wait for exactly three rows below also shows that the
    // dialog leaves files out.
    fileIn(home.path(), "loose.txt");
    std::unique_ptr<QFileDialog> dialog(ShelfPage::makeFolderDialog(nullptr));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    dialog->setDirectory(home.path());
    dialog->show();
    // "listView" is a child of Qt's own dialog widget. A native dialog would not have it, so this
    // lookup also depends on the dialog being drawn by Qt.
    auto* view = dialog->findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    auto rows = [&] { return view->model()->rowCount(view->rootIndex()); };
    // Qt's file model reads a folder in the background, so the rows turn up some time after show.
    // Selecting before all three are there would miss some.
    ASSERT_TRUE(waitFor([&] { return rows() == 3; }, 15)) << rows();
    for (int i = 0; i < rows(); ++i) {
        const QModelIndex index = view->model()->index(i, 0, view->rootIndex());
        // Skipping the middle folder leaves a gap, which a single range could not produce. Select
        // adds to what is already chosen instead of replacing it.
        if (index.data().toString() != "Beta")
            view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList chosen = dialog->selectedFiles();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{home.path() + "/Alpha", home.path() + "/Gamma"}));
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own checks still run.
    static_cast<QDialog*>(dialog.get())->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ServicePages, ClipboardWalksItsRowsAndActs) {
    ClipboardPage page(services);
    show(page);
    // Privacy ends the list with no labels after it, since labels leaves out rows whose label is
    // empty.
    EXPECT_EQ(labels(page), (QStringList{"[History]", "Remember what I copy", "Keep", "Stored now", "Clear history",
                                         "[Privacy]"}));
    auto* keep = row<PickerRow>(page, "Keep");
    auto* stored = row<ValueRow>(page, "Stored now");
    auto* clear = row<ButtonRow>(page, "Clear history");
    ASSERT_EQ(keep->control()->count(), 4);
    EXPECT_EQ(keep->control()->itemText(0), "10 items");
    EXPECT_EQ(keep->control()->currentText(), "50 items");
    EXPECT_EQ(stored->value()->text(), "0");
    EXPECT_FALSE(clear->isEnabled());

    keep->control()->activated(3);
    EXPECT_EQ(settings.get(k::clipboardHistoryLimit), 100);
    // 30 is not among the four choices, so the picker shows none. The number itself stays in force
    // until the user picks another.
    settings.set(k::clipboardHistoryLimit, qint64(30));
    EXPECT_EQ(keep->control()->currentIndex(), -1);

    // Copying raises the count at once.
    systemClipboard.copyText("first");
    // The queue does nothing by itself, so each copy is let through before the next one is made.
    // Two entries are then expected, one for each text.
    queue.runPending();
    systemClipboard.copyText("second");
    queue.runPending();
    ASSERT_EQ(clipboard.entries().size(), 2u);
    EXPECT_EQ(stored->value()->text(), "2");
    EXPECT_TRUE(clear->isEnabled());

    // Off: Keep dims; the count and Clear still work. A pinned entry stays.
    QTest::mouseClick(row<ToggleRow>(page, "Remember what I copy")->control(), Qt::LeftButton);
    EXPECT_FALSE(settings.get(k::clipboardHistoryEnabled));
    EXPECT_FALSE(keep->isEnabled());
    EXPECT_EQ(stored->value()->text(), "2");
    // One of the two entries is pinned, so clearing takes the count from 2 to 1. The button stays
    // enabled even though only the pinned entry is left.
    clipboard.togglePin(clipboard.entries().front());
    QTest::mouseClick(clear->button(), Qt::LeftButton);
    EXPECT_EQ(stored->value()->text(), "1");
    EXPECT_TRUE(clear->isEnabled());
    render(page, "Clipboard");
}

struct SiteCase {
    const char* typed;
    const char* stored;  // "" when refused
};
// GoogleTest calls this to name the case in its output. Without it a failing case would be shown
// as raw bytes.
void PrintTo(const SiteCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class BlocklistEntries : public ::testing::TestWithParam<SiteCase> {};

TEST_P(BlocklistEntries, AreStoredAsTheBareHost) {
    EXPECT_EQ(FocusPage::cleanedSite(QString::fromUtf8(GetParam().typed)), QString::fromUtf8(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlocklistEntries,
    ::testing::Values(SiteCase{"news.example.com", "news.example.com"},
                      SiteCase{"  HTTPS://WWW.Reddit.com/r/all?sort=new  ", "reddit.com"},
                      SiteCase{"http://example.org:8080/path", "example.org"},
                      SiteCase{"example.org:8080", "example.org"}, SiteCase{"example.org?q=1", "example.org"},
                      SiteCase{"example.org#top", "example.org"}, SiteCase{"ftp://files.example.net/x", "files.example.net"},
                      SiteCase{"user:secret@example.com/inbox", "example.com"},
                      SiteCase{"Bücher.de", "xn--bcher-kva.de"}, SiteCase{"https://www.例え.jp/", "xn--r8jz45g.jp"},
                      SiteCase{"example.com.", "example.com"}, SiteCase{"www.www.example.com", "www.example.com"},
                      SiteCase{"wwwexample.com", "wwwexample.com"}, SiteCase{"127.0.0.1", "127.0.0.1"},
                      SiteCase{"", ""}, SiteCase{"   ", ""}, SiteCase{"https://", ""}, SiteCase{"/just/a/path", ""},
                      SiteCase{"hello world", ""}, SiteCase{"not a host.com", ""}, SiteCase{"localhost", ""},
                      SiteCase{"exa_mple.com", ""}, SiteCase{"-bad-.com", ""}, SiteCase{"a..b", ""},
                      SiteCase{"[::1]", ""}, SiteCase{"!!!", ""}));

// The values sit on both sides of the hour: 59 shows no hours, and 60 shows "1h 0m" with its zero
// minutes kept. 125 is 2 x 60 + 5.
TEST(FocusTime, HoursAndMinutes) {
    EXPECT_EQ(FocusPage::focusedTime(0), "0m");
    EXPECT_EQ(FocusPage::focusedTime(59), "59m");
    EXPECT_EQ(FocusPage::focusedTime(60), "1h 0m");
    EXPECT_EQ(FocusPage::focusedTime(125), "2h 5m");
}

TEST_F(ServicePages, FocusWalksItsRowsAndActs) {
    engine.available = false;  // as on Linux: no browser's tabs can be reached
    applications.apps = {{"org.gnome.Nautilus", "Files", QIcon()}, {"firefox", "Firefox", QIcon()}};
    FocusPage page(services);
    QStringList picks;
    page.setAppChooser([&](QWidget*, const std::vector<InstalledApplication>& apps) {
        // The chooser must be handed the installed applications found by the service, here the two
        // set above, and answers with ids rather than names.
        EXPECT_EQ(apps.size(), 2u);
        return picks;
    });
    show(page);
    // "Running" is listed although no session is on, because labels does not skip hidden rows.
    // Whether it is hidden is checked separately below.
    EXPECT_EQ(labels(page),
              (QStringList{"[Session]", "Default length", "Show the countdown in the closed notch",
                           "Pause playback when a session starts", "Pomodoro cycles", "Break length", "Running",
                           "[Website blocking]", "Block distracting sites during a session", "[Apps]",
                           "Add an app…", "[Shortcuts]", "Run at start", "Run at end", "[Statistics]",
                           "Sessions completed", "Time focused", "Reset statistics", "[Blocklist]"}));
    EXPECT_EQ(store.writes, 0);

    // Session: lengths by name, break and its note follow pomodoro, Running
    // follows the session.
    auto* length = row<PickerRow>(page, "Default length");
    EXPECT_EQ(length->control()->currentText(), "25 minutes");
    EXPECT_EQ(length->control()->count(), 5);
    length->control()->activated(4);
    EXPECT_EQ(settings.get(k::focusDefaultMinutes), 90);
    const QString pomodoroNote = "A finished stretch rolls into a break and back again, instead of ending the session.";
    EXPECT_FALSE(page.row("Break length")->isEnabled());
    // captions leaves out hidden rows, so this shows that the note is out of sight while pomodoro
    // is off, not merely dimmed like the break length.
    EXPECT_FALSE(captions(page).contains(pomodoroNote));
    settings.set(k::focusPomodoro, true);
    EXPECT_TRUE(page.row("Break length")->isEnabled());
    EXPECT_TRUE(captions(page).contains(pomodoroNote));
    EXPECT_EQ(row<PickerRow>(page, "Break length")->control()->currentText(), "5 minutes");

    auto* running = row<CustomRow>(page, "Running");
    EXPECT_TRUE(running->isHidden());
    focus.start(25);
    EXPECT_FALSE(running->isHidden());
    // Compared with the manager's own text rather than a fixed one, so the test does not depend on
    // how much of the 25 minutes has passed.
    EXPECT_EQ(running->content()->findChild<QLabel*>("remaining")->text(), focus.remainingText());
    QTest::mouseClick(running->content()->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_FALSE(focus.isActive());
    EXPECT_TRUE(running->isHidden());

    // No browser can be scripted here: the page says nothing is blocked,
    // not that no browser is installed; the switch and the list stay.
    const QString noBrowser = "No supported browser found. Safari, Chrome, Brave, Edge and Arc can be policed.";
    const QString notBlocked = "Sites are not blocked on this system: no browser can be scripted here. The blocklist "
                               "is kept for a system where they can be.";
    EXPECT_TRUE(captions(page).contains(notBlocked));
    EXPECT_FALSE(captions(page).contains(noBrowser));
    EXPECT_TRUE(page.row("Block distracting sites during a session")->isEnabled());
    // Where scripts run but no supported browser is installed, the warning names them.
    engine.available = true;
    page.refresh();
    EXPECT_TRUE(captions(page).contains(noBrowser));
    EXPECT_FALSE(captions(page).contains(notBlocked));
    engine.available = false;
    page.refresh();

    // Apps: found ones by name, others by id; each id once.
    ListRow* apps = list(page, "Apps");
    // Repeats are tried both inside one pick and across two: three ids give two entries, and the
    // second pick of firefox adds none. The unknown id has no name to show, so its row reads as
    // the id.
    picks = {"firefox", "firefox", "org.example.Gone"};
    QTest::mouseClick(row<ButtonRow>(page, "Add an app…")->button(), Qt::LeftButton);
    picks = {"firefox"};
    QTest::mouseClick(row<ButtonRow>(page, "Add an app…")->button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings.get(k::focusBlockedApps), (QStringList{"firefox", "org.example.Gone"}));
    EXPECT_EQ(apps->itemTexts(), (QStringList{"Firefox", "org.example.Gone"}));
    QTest::mouseClick(removeButton(apps, 1), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings.get(k::focusBlockedApps), QStringList{"firefox"});

    // Shortcuts: stored as typed, on every edit.
    auto* start = static_cast<QLineEdit*>(row<CustomRow>(page, "Run at start")->content());
    EXPECT_EQ(start->placeholderText(), "Shortcut name");
    start->setFocus();
    // The leading space must survive, so the name is not trimmed on its way to the settings. No
    // Return key follows: typing alone stores it.
    QTest::keyClicks(start, " Deep");
    EXPECT_EQ(settings.get(k::focusStartShortcut), " Deep");
    // The other direction: a value written to the settings has to appear in the field without a
    // refresh call.
    settings.set(k::focusEndShortcut, QString("Wind down"));
    EXPECT_EQ(static_cast<QLineEdit*>(row<CustomRow>(page, "Run at end")->content())->text(), "Wind down");
    // One true thing about them: no note promises a Shortcuts app this system lacks.
    for (const QString& caption : captions(page)) EXPECT_FALSE(caption.contains("Shortcuts app")) << caption.toStdString();
    EXPECT_TRUE(captions(page).contains("This system has no Shortcuts tool: the names are kept, and each run is "
                                        "logged as failed."));

    // Statistics.
    settings.set(k::focusSessionsCompleted, qint64(4));
    settings.set(k::focusMinutesTotal, qint64(125));
    EXPECT_EQ(row<ValueRow>(page, "Sessions completed")->value()->text(), "4");
    EXPECT_EQ(row<ValueRow>(page, "Time focused")->value()->text(), "2h 5m");
    QTest::mouseClick(row<ButtonRow>(page, "Reset statistics")->button(), Qt::LeftButton);
    EXPECT_EQ(row<ValueRow>(page, "Sessions completed")->value()->text(), "0");
    EXPECT_EQ(row<ValueRow>(page, "Time focused")->value()->text(), "0m");
    // Looks past Settings into the store itself. A key that has been removed also reads as 0 here,
    // so either way of resetting passes.
    EXPECT_EQ(store.values.value("focusMinutesTotal").toLongLong(), 0);
}

TEST_F(ServicePages, FocusBlocklistAddsCleanHostsAndEditsTheDefaults) {
    FocusPage page(services);
    show(page);
    ListRow* hosts = list(page, "Blocklist");
    const QStringList defaults = Settings::defaultBlocklist();
    ASSERT_EQ(defaults.size(), 9);
    EXPECT_EQ(hosts->itemTexts(), defaults);

    // Removing one default while nothing is stored stores the other eight.
    QTest::mouseClick(removeButton(hosts, 0), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings.get(k::focusBlocklist), defaults.mid(1));

    // Typed text: Add is dimmed until it names a host; a listed host changes
    // nothing and keeps the field.
    QLineEdit* field = page.siteField();
    field->setText("not a host");
    EXPECT_FALSE(page.addSiteButton()->isEnabled());
    // Return is tried as well as the button, since a disabled button does not stop the key. The
    // count staying at 8 shows that the refused text was not added.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(settings.get(k::focusBlocklist).size(), 8);
    field->setText("  HTTPS://WWW.News.Example.com:443/today?x=1 ");
    EXPECT_TRUE(page.addSiteButton()->isEnabled());
    QTest::mouseClick(page.addSiteButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings.get(k::focusBlocklist).last(), "news.example.com");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(hosts->itemTexts().last(), "news.example.com");
    store.writes = 0;
    // This cleans to news.example.com, which is already listed. Nothing is written, and the text
    // stays so that the user can correct it.
    field->setText("news.example.com/other");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(field->text(), "news.example.com/other");

    // Restore and remove all; an empty stored list stays empty.
    auto* removeAll = page.findChild<QPushButton*>("removeAll");
    QTest::mouseClick(page.findChild<QPushButton*>("restoreDefaults"), Qt::LeftButton);
    EXPECT_EQ(settings.get(k::focusBlocklist), defaults);
    QTest::mouseClick(removeAll, Qt::LeftButton);
    settle();
    // An absent key would bring the defaults back, as at the start of this test, so the key must
    // be present and hold an empty list.
    EXPECT_TRUE(store.values.value("focusBlocklist").toStringList().isEmpty());
    EXPECT_TRUE(store.values.contains("focusBlocklist"));
    EXPECT_TRUE(hosts->items().empty());
    EXPECT_FALSE(removeAll->isEnabled());
}

TEST_F(ServicePages, FocusNamesTheBrowsersItCanReach) {
    // The page has to turn these ids into the names people know and keep their order: Google
    // Chrome, then Arc.
    browsers.installed = {"com.google.Chrome", "company.thebrowser.Browser"};
    FocusPage page(services);
    show(page);
    EXPECT_TRUE(captions(page).contains("Tabs on the blocklist are sent to a placeholder page in Google Chrome, Arc. "
                                        "Tarnwick asks for Automation access the first time it does this."));
    // From here on the page is filled for the picture: a blocked app with a name, pomodoro on and
    // a session running. The app list is no setting, hence the refresh before drawing. The session
    // is left running, and the fixture's destructor stops it.
    settings.set(k::focusBlockedApps, QStringList{"org.gnome.Nautilus"});
    applications.apps = {{"org.gnome.Nautilus", "Files", QIcon()}};
    settings.set(k::focusPomodoro, true);
    focus.start(25);
    page.refresh();
    render(page, "Focus");
}

} // namespace
} // namespace tw::test
