/*
 * Runs the shelf pane through clicks, menus, drags, scrolling and folder chips, and checks the
 * effect on the shelf, the disk, the clipboard and the faked desktop services. Time moves only
 * through advance(), so a delay such as the half second after a drag starts can be checked just
 * before and just after it ends. Items stand newest first, so expected lists run opposite to the
 * order in which files were added. Many tests tell the user's own files, which stay on disk when
 * their item is removed, from files the shelf made itself, which are deleted.
 */
#include "shelf_pane_fixture.h"

#include "platform/native_names.h"
#include "shelf/clipboard_manager.h"
#include "support/fake_frontmost_app.h"

#include <QMimeData>
#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace tw::test {
namespace {

using Result = ShelfManager::RenameResult;

TEST_F(ShelfPaneTest, ClicksSelectOneCtrlClicksToggleAndAClickOnASelectedTileClearsAll) {
    const QUuid a = addUserFile("a.txt"), b = addUserFile("b.txt"), c = addUserFile("c.txt");
    auto h = page();
    clickTile(*h, a);
    EXPECT_EQ(shelf->selection(), QSet<QUuid>({a}));
    clickTile(*h, b);
    EXPECT_EQ(shelf->selection(), QSet<QUuid>({b}));
    clickTile(*h, c, Qt::ControlModifier);
    EXPECT_EQ(shelf->selection(), QSet<QUuid>({b, c}));
    clickTile(*h, b, Qt::ControlModifier);
    EXPECT_EQ(shelf->selection(), QSet<QUuid>({c}));
    // Selects b again beside c, so that the plain click below meets two selected tiles.
    clickTile(*h, b, Qt::ControlModifier);
    // A plain click on one of two selected tiles deselects both.
    clickTile(*h, c);
    EXPECT_TRUE(shelf->selection().isEmpty());

    // The selected tile wears the accent outline.
    clickTile(*h, a);
    // A selected tile's outline is 2 wide and any other tile's is 1, so the widths show that only
    // a is selected.
    EXPECT_EQ(h->find(tileTag(a) + ".outline")->data().stroke()->width, 2);
    EXPECT_EQ(h->find(tileTag(b) + ".outline")->data().stroke()->width, 1);
    renderOnBlack(*h, "shelf_selected");

    // A double click opens the file.
    h->doubleClick(h->frame(tileTag(b)).center());
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0], shelf->item(b)->url);
}

TEST_F(ShelfPaneTest, ToolbarCopyAndClearActOnTheSelectionElseOnEverything) {
    // Added as a, note, c, so the shelf shows c, note, a. The made item's path is kept now because
    // the item is gone by the time its file is checked.
    const QUuid a = addUserFile("a.txt"), made = addMadeText("note"), c = addUserFile("c.txt");
    const QString madePath = shelf->item(made)->path();
    auto h = page();
    EXPECT_EQ(h->find("shelf.count")->data().text(), "3 items");
    EXPECT_FALSE(h->exists("shelf.toolbar.Share"));
    EXPECT_FALSE(h->exists("shelf.toolbar.AirDrop"));

    // Reads the clipboard afresh on each call, so it reports the latest copy.
    const auto copied = [&] {
        QStringList uris;
        for (const QUrl& u : clipboard.data->urls()) uris << u.fileName();
        return uris;
    };
    h->clickOn("shelf.toolbar.Copy");
    EXPECT_EQ(copied(), QStringList({"c.txt", shelf->item(made)->name, "a.txt"}));
    const QByteArray gnome = clipboard.data->data("x-special/gnome-copied-files");
    EXPECT_TRUE(gnome.startsWith("copy\nfile:///")) << gnome.toStdString();
    // One line break stands before each of the three files and none after the last: "copy", then
    // three addresses.
    EXPECT_EQ(gnome.count('\n'), 3);
    // MATE's Caja reads its own list only.
    EXPECT_EQ(clipboard.data->data("x-special/mate-copied-files"), gnome);

    shelf->setSelection({a, c});
    h->clickOn("shelf.toolbar.Copy");
    EXPECT_EQ(copied(), QStringList({"c.txt", "a.txt"})); // shelf order

    // With a and c selected, Clear takes those two and leaves the note. The second Clear finds
    // nothing selected and takes all that is left, which also deletes the note's file, as the
    // shelf made it.
    h->clickOn("shelf.toolbar.Clear");
    EXPECT_EQ(itemNames(), QStringList({shelf->item(made)->name}));
    EXPECT_TRUE(QFile::exists(home.path() + "/a.txt")); // the user's files stay
    h->clickOn("shelf.toolbar.Clear");
    EXPECT_TRUE(shelf->items().empty());
    EXPECT_FALSE(QFile::exists(madePath));
    EXPECT_TRUE(h->exists("shelf.empty"));
}

// The shelf's copies are the user's: the clipboard history records them.
TEST_F(ShelfPaneTest, TheToolbarsAndATilesCopyEnterTheClipboardHistory) {
    FakeFrontmostApp frontmost;
    // The history watches the same fake clipboard the pane writes to. It is started before the
    // first copy so that this copy is recorded.
    ClipboardManager history(settings, queue, clipboard, frontmost, *shelf);
    history.start();
    const QUuid a = addUserFile("a.txt"), b = addUserFile("b.txt");
    auto h = page();
    h->clickOn("shelf.toolbar.Copy");
    ASSERT_EQ(history.entries().size(), 1u);
    ASSERT_TRUE(history.entries().front().payload.files());
    EXPECT_EQ(*history.entries().front().payload.files(), (QList<QUrl>{shelf->item(b)->url, shelf->item(a)->url}));

    ASSERT_TRUE(h->chooseMenuItem(tileTag(a), "Copy"));
    ASSERT_EQ(history.entries().size(), 2u);
    EXPECT_EQ(*history.entries().front().payload.files(), QList<QUrl>{shelf->item(a)->url});

    // Its own copy-back is what the history does not record.
    history.copyBack(history.entries().back());
    // The older entry was copied back, yet there are still two entries and the newest is still
    // a's: copying back neither adds an entry nor moves one to the front.
    EXPECT_EQ(history.entries().size(), 2u);
    EXPECT_EQ(*history.entries().front().payload.files(), QList<QUrl>{shelf->item(a)->url});
}

TEST_F(ShelfPaneTest, ContextMenuInItsOrderActsOnItsOwnTile) {
    const QUuid a = addUserFile("docs/a.txt"), b = addUserFile("docs/b.txt");
    // The selection is a while every menu choice below is made on b, so an action that followed
    // the selection would show up at once.
    shelf->setSelection({a});
    auto h = page();
    EXPECT_EQ(h->contextMenu(tileTag(b)), QStringList({"Open", "Rename…", "Quick Look", "Reveal in File Manager", "-",
                                                       "Copy", "-", "Remove from Shelf"}));
    const QUrl bUrl = shelf->item(b)->url;

    ASSERT_TRUE(h->chooseMenuItem(tileTag(b), "Open"));
    EXPECT_EQ(workspace.opened, std::vector<QUrl>({bUrl}));

    // Quick Look asks the previewer; where none answers, the file opens.
    ASSERT_TRUE(h->chooseMenuItem(tileTag(b), "Quick Look"));
    ASSERT_EQ(previewer.previews.size(), 1u);
    EXPECT_EQ(previewer.previews[0].file, bUrl);
    // The fake holds each request until the test answers it. Here the previewer says it managed,
    // so the count of opened files stays at the one from "Open"; the refusal further down brings
    // it to two.
    FakeFilePreviewer::answer(previewer.previews, true);
    EXPECT_EQ(workspace.opened.size(), 1u);
    ASSERT_TRUE(h->chooseMenuItem(tileTag(b), "Quick Look"));
    FakeFilePreviewer::answer(previewer.previews, false);
    EXPECT_EQ(workspace.opened, std::vector<QUrl>({bUrl, bUrl}));

    // Reveal falls back to the folder.
    ASSERT_TRUE(h->chooseMenuItem(tileTag(b), "Reveal in File Manager"));
    ASSERT_EQ(previewer.reveals.size(), 1u);
    // When revealing fails, the folder that holds the file is opened, not the file itself.
    FakeFilePreviewer::answer(previewer.reveals, false);
    EXPECT_EQ(workspace.opened.back(), QUrl::fromLocalFile(home.path() + "/docs"));

    ASSERT_TRUE(h->chooseMenuItem(tileTag(b), "Copy"));
    EXPECT_EQ(clipboard.data->urls(), QList<QUrl>({bUrl}));

    // Removing b from its own menu leaves the selected a on the shelf and still selected.
    ASSERT_TRUE(h->chooseMenuItem(tileTag(b), "Remove from Shelf"));
    EXPECT_EQ(itemNames(), QStringList({"a.txt"}));
    EXPECT_EQ(shelf->selection(), QSet<QUuid>({a}));
}

TEST_F(ShelfPaneTest, RenamePromptStartsWithoutTheExtensionAndShowsTheStoresRefusals) {
    const QUuid id = addUserFile("docs/Report.pdf");
    // This file is only on disk, not on the shelf, so the refusal for "Taken" has to come from
    // looking in the folder.
    userFile("docs/Taken.pdf");
    auto h = page();
    ASSERT_TRUE(h->chooseMenuItem(tileTag(id), "Rename…"));
    EXPECT_EQ(prompts, 0); // not inside the menu's own handler
    // The prompt was put on the main queue by the menu choice; running the queue is what brings it
    // up.
    queue.runPending();
    ASSERT_EQ(prompts, 1);
    EXPECT_EQ(promptStart, "Report");

    struct Case {
        const char* typed;
        const char* refusal;
    };
    const Case refused[] = {
        {"   ", "That name cannot be used for a file."},
        {"..", "That name cannot be used for a file."},
        {"Taken", "Another file in its folder already has that name."},
    };
    for (const Case& c : refused) {
        // The typed name carries no extension and the file's own is put back: "Taken" is tried as
        // "Taken.pdf", which exists. After each refusal the item must still have its old name.
        EXPECT_EQ(promptTry(c.typed), c.refusal) << c.typed;
        EXPECT_EQ(shelf->items().front().name, "Report.pdf") << c.typed;
    }
    // Unchanged: the prompt closes, the file stays as it was.
    EXPECT_EQ(promptTry("Report"), "");
    EXPECT_TRUE(QFile::exists(home.path() + "/docs/Report.pdf"));
    // A "/" never moves the file out of its folder.
    EXPECT_EQ(promptTry("Q3/Summary"), "");
    // The slash became a dash and the extension was added again: "Q3/Summary" gives
    // "Q3-Summary.pdf" in the same folder.
    EXPECT_EQ(shelf->items().front().name, "Q3-Summary.pdf");
    EXPECT_TRUE(QFile::exists(home.path() + "/docs/Q3-Summary.pdf"));
    // A leading dot does not start an extension, and only the last extension is cut, so
    // "archive.tar.gz" keeps its ".tar".
    EXPECT_EQ(ShelfPane::nameWithoutExtension(".bashrc"), ".bashrc");
    EXPECT_EQ(ShelfPane::nameWithoutExtension("archive.tar.gz"), "archive.tar");
}

// One pair of settings, and whether the item is expected to have left the shelf once the half
// second is over.
struct DragCase {
    bool copyOnDrag, autoRemove, removed;
};
// GoogleTest finds this by argument type, so it must stay in the namespace of DragCase. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << "copyOnDrag=" << c.copyOnDrag << " autoRemove=" << c.autoRemove;
}

class ShelfDragOut : public ShelfPaneTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ShelfDragOut, PinsForHalfASecondAndRemovesOnlyWhenMovingWithAutoRemove) {
    const DragCase c = GetParam();
    settings.set(key::copyOnDrag, c.copyOnDrag);
    settings.set(key::autoRemoveShelfItems, c.autoRemove);
    const QUuid id = addUserFile("photo.jpg");
    auto h = page();
    dragOut(*h, id);
    ASSERT_EQ(h->drags().size(), 1u);
    EXPECT_EQ(h->drags()[0]->urls(), QList<QUrl>({url(home.path() + "/photo.jpg")}));
    EXPECT_FALSE(h->host().dragPreview().isNull());
    EXPECT_TRUE(vm->pinnedOpen());
    // 0.49 s is just short of the half second, and the 0.02 s that follow bring it to 0.51 s. The
    // notch is released and the item removed between the two checks, not earlier.
    h->advance(0.49);
    EXPECT_TRUE(vm->pinnedOpen());
    EXPECT_EQ(shelf->items().size(), 1u);
    // Counted from the start, whether or not the drag has ended.
    h->advance(0.02);
    EXPECT_FALSE(vm->pinnedOpen());
    EXPECT_EQ(shelf->items().empty(), c.removed);
    // The drag ends unaccepted after the item's fate was settled: removal goes by the two settings
    // and the time since the start, not by the drop's result.
    h->endDrag(Qt::IgnoreAction);
    EXPECT_TRUE(QFile::exists(home.path() + "/photo.jpg")); // the user's file stays where it is
}

// All four pairs of the two settings. Only moving (copyOnDrag off) together with autoRemove takes
// the item off the shelf.
INSTANTIATE_TEST_SUITE_P(Settings, ShelfDragOut,
                         ::testing::Values(DragCase{true, false, false}, DragCase{true, true, false},
                                           DragCase{false, false, false}, DragCase{false, true, true}));

// Follows a file the shelf made through three drags. The item may leave after half a second, but
// the file has to last as long as a drop target could still read it, or for good if it was added
// again meanwhile.
TEST_F(ShelfPaneTest, AMadeFileOutlivesItsItemUntilTheDragEnds) {
    settings.set(key::copyOnDrag, false);
    settings.set(key::autoRemoveShelfItems, true);
    const QUuid id = addMadeText("dragged note");
    const QString path = shelf->item(id)->path();
    auto h = page();
    dragOut(*h, id);
    // Past the half second with the drag still going: the item has left the shelf while its file
    // waits on disk.
    h->advance(0.6);
    EXPECT_TRUE(shelf->items().empty());
    EXPECT_TRUE(QFile::exists(path)); // the drop target may still read it
    EXPECT_EQ(read(path), "dragged note");
    // Dropped: the target reads the file after the drag returned, until it
    // lets go of the drag's data.
    h->endDrag(Qt::CopyAction);
    EXPECT_TRUE(QFile::exists(path));
    // The host keeps the data of past drags in this list. Clearing it lets go of the last drag's
    // data, and the file is deleted with it.
    h->drags().clear();
    EXPECT_FALSE(QFile::exists(path));

    // A drop back on the notch wants the file again: it stays.
    const QUuid again = addMadeText("dropped back");
    const QUrl file = shelf->item(again)->url;
    dragOut(*h, again);
    h->advance(0.6);
    // The item has already left, so this adds the same file anew while the drag is still going.
    // Letting go of the drag's data afterwards must then not delete it.
    EXPECT_TRUE(shelf->add(file, false));
    h->endDrag(Qt::CopyAction);
    h->drags().clear();
    EXPECT_TRUE(QFile::exists(file.toLocalFile()));

    // A drag nobody took that ends before the half second: the removal
    // deletes the file then.
    const QUuid quick = addMadeText("quick");
    const QString quickPath = shelf->item(quick)->path();
    dragOut(*h, quick);
    // Ends at once, before the half second is up, so item and file are both still there. The list
    // of drags is left uncleared: here the file goes with the removal, without waiting for the
    // data to be let go.
    h->endDrag(Qt::IgnoreAction);
    EXPECT_TRUE(QFile::exists(quickPath));
    h->advance(0.5);
    EXPECT_EQ(shelf->item(quick), nullptr);
    EXPECT_FALSE(QFile::exists(quickPath));
}

// A file another program moved or deleted: the pane notices when it is
// shown, when a drag of its tile starts (which then carries nothing) and
// when any drag ends.
TEST_F(ShelfPaneTest, TilesWhoseFilesWentAwayLeaveWhenShownAndAroundADrag) {
    const QUuid first = addUserFile("one.txt"), second = addUserFile("two.txt"), third = addUserFile("three.txt");
    // Deleted before the page exists, so it is showing the pane that has to notice.
    ASSERT_TRUE(QFile::remove(home.path() + "/one.txt"));
    auto h = page();
    // Another pass after the one in page(), so that the rebuild requested by the removal is done
    // before the tile is looked up.
    h->advance(0);
    EXPECT_EQ(shelf->item(first), nullptr);
    EXPECT_FALSE(h->exists(tileTag(first)));

    ASSERT_TRUE(QDir().mkpath(home.path() + "/elsewhere"));
    // Moving the file counts as losing it: the item does not follow it to the new folder.
    ASSERT_TRUE(QFile::rename(home.path() + "/two.txt", home.path() + "/elsewhere/two.txt"));
    dragOut(*h, second);
    ASSERT_EQ(h->drags().size(), 1u);
    EXPECT_FALSE(h->drags()[0]->hasUrls());
    // A drag without files has nothing to wait for, so it does not hold the notch open, and the
    // item leaves at once instead of after half a second.
    EXPECT_FALSE(vm->pinnedOpen());
    EXPECT_EQ(shelf->item(second), nullptr);
    h->endDrag(Qt::IgnoreAction);
    h->drags().clear();

    dragOut(*h, third);
    ASSERT_EQ(h->drags().size(), 1u);
    EXPECT_TRUE(h->drags()[0]->hasUrls());
    // The file vanishes after its drag began with a valid address, so only the check at the end of
    // the drag can catch it.
    ASSERT_TRUE(QFile::remove(home.path() + "/three.txt"));
    h->endDrag(Qt::CopyAction);
    EXPECT_TRUE(shelf->items().empty());
}

// A long shelf builds the tiles in view and a few more, and asks for their
// thumbnails only; scrolling brings the others in.
TEST_F(ShelfPaneTest, ALongShelfBuildsAndThumbnailsOnlyTheTilesInView) {
    std::vector<QUuid> ids;
    // More files than the pane can show or the thumbnail store can hold, so building or asking for
    // everything would break the limits below.
    for (int n = 0; n < 300; ++n) ids.push_back(addUserFile(QString("f%1.txt").arg(n)));
    // Newest first.
    std::reverse(ids.begin(), ids.end());
    // After the reversal ids[0] is the newest and leftmost tile, and ids[n] stands n tiles to its
    // right.
    auto h = page();
    EXPECT_TRUE(h->exists(tileTag(ids[0])));
    EXPECT_FALSE(h->exists(tileTag(ids[100])));
    const auto asked = thumbnails.requests.size();
    // The lower limit makes sure the visible tiles were asked for at all; the upper one keeps a
    // single view within what the store can hold.
    EXPECT_GE(asked, 8u);
    EXPECT_LE(asked, size_t(ShelfThumbnails::capacity));
    thumbnails.answerAll();
    EXPECT_TRUE(h->exists(tileTag(ids[0]) + ".thumbnail"));

    // The row keeps the width of all its tiles: it scrolls as far as ever.
    const double pitch = ShelfPane::tileWidth + ShelfPane::tileSpacing;
    const QPointF middle = h->frame("shelf.row").center();
    // A hundred steps of one tile and its gap bring ids[100] to where ids[0] was. Small steps
    // matter: each lets the row pass its tiles as a user's scrolling would, which the limit on
    // requests below counts on.
    for (int step = 0; step < 100; ++step) h->scroll(middle, QPointF(-pitch, 0));
    h->advance(0);
    EXPECT_TRUE(h->exists(tileTag(ids[100])));
    EXPECT_TRUE(h->frame("shelf.row").contains(h->frame(tileTag(ids[100])).center()));
    EXPECT_FALSE(h->exists(tileTag(ids[0])));
    // Only the tiles the row went past on its way were asked for.
    EXPECT_LE(thumbnails.requests.size(), size_t(100 + ShelfThumbnails::capacity));
    thumbnails.answerAll();
    EXPECT_TRUE(h->exists(tileTag(ids[100]) + ".thumbnail"));
    // Far more thumbnails than this may have been answered by now; the store has to drop old ones
    // to stay within its capacity.
    EXPECT_LE(shelf->thumbnails().heldCount(), ShelfThumbnails::capacity);
    renderOnBlack(*h, "shelf_long_scrolled_1x", 1.0);
    renderOnBlack(*h, "shelf_long_scrolled_2x", 2.0);
    // With the hundred before, this is 400 steps for 300 tiles. The row has to stop at its end
    // with the oldest tile in view rather than run on into empty space.
    for (int step = 0; step < 300; ++step) h->scroll(middle, QPointF(-pitch, 0));
    h->advance(0);
    EXPECT_TRUE(h->exists(tileTag(ids.back())));
}

TEST_F(ShelfPaneTest, HoveringATilePinsTheNotchAndShowsItsRemoveButton) {
    const QUuid a = addUserFile("a.txt"), b = addUserFile("b.txt");
    auto h = page();
    EXPECT_FALSE(h->exists(tileTag(b) + ".thumbnail"));
    // Thumbnails arrive only when the fake answers, so tiles are first shown without one.
    thumbnails.answerAll(QColor(70, 130, 210));
    EXPECT_TRUE(h->exists(tileTag(b) + ".thumbnail"));
    EXPECT_FALSE(h->exists(tileTag(a) + ".remove"));
    h->hoverOver(tileTag(a));
    // Gives the tile time to grow before its width is measured.
    h->advance(0.2);
    EXPECT_TRUE(vm->pinnedOpen());
    ASSERT_TRUE(h->exists(tileTag(a) + ".remove"));
    EXPECT_GT(h->frame(tileTag(a)).width(), ShelfPane::tileWidth); // grown a little
    // The file holds the four bytes of "data", and its size still reads as 1 KB.
    EXPECT_EQ(h->toolTip(tileTag(a)), "a.txt\n1 KB · " + shelf->item(a)->typeDescription());
    renderOnBlack(*h, "shelf_hover");
    h->clickOn(tileTag(a) + ".remove");
    EXPECT_EQ(itemNames(), QStringList({"b.txt"}));
    // Hovering held the notch open; once the pointer has left, nothing else does.
    h->leave();
    h->advance(0.2);
    EXPECT_FALSE(vm->pinnedOpen());
    (void)b;
}

// A name that is not UTF-8 shows its stray byte as U+FFFD; the item still
// names the file by its bytes.
TEST_F(ShelfPaneTest, ANameThatIsNotUtf8ShowsAReplacementCharacter) {
    // 0xE9 on its own is not valid UTF-8. The file is created with the system call because that
    // takes the bytes as they are, whereas a path held in a QString would be encoded again and
    // lose the stray byte.
    const QByteArray raw = QFile::encodeName(home.path()) + "/caf\xe9.png";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // That the add succeeds shows the address still leads to the real file, although the name
    // shown has a replacement character.
    ASSERT_TRUE(shelf->add(nativeNames::fileUrl(nativeNames::decode(raw)), false));
    const QUuid id = shelf->items().front().id;
    auto h = page();
    EXPECT_TRUE(h->texts().contains(QStringLiteral("caf\ufffd.png"))) << h->texts().join(" | ").toStdString();
    EXPECT_TRUE(h->toolTip(tileTag(id)).startsWith(QStringLiteral("caf\ufffd.png\n")));
    renderOnBlack(*h, "shelf_name_not_utf8");
}

TEST_F(ShelfPaneTest, FolderChipsSendTheSelectionElseEverythingCopyingOrMoving) {
    const QUuid a = addUserFile("a.txt"), b = addUserFile("b.txt");
    auto h = page();
    EXPECT_FALSE(h->exists("shelf.folders"));
    const QString out = home.path() + "/Out", gone = home.path() + "/Gone";
    QDir().mkpath(out);
    // Only Out exists on disk; Gone is listed all the same, to be used for the failing send. The
    // new setting makes the page rebuild, which the next advance lets happen.
    settings.set(key::shelfFolderTargets, QStringList{out, gone});
    h->advance(0);
    ASSERT_TRUE(h->exists("shelf.folders"));
    EXPECT_TRUE(h->texts().contains("Out"));
    EXPECT_EQ(h->toolTip("shelf.folder." + out), "Send the selection to " + out);
    renderOnBlack(*h, "shelf_folders");

    shelf->setSelection({b});
    h->clickOn("shelf.folder." + out);
    EXPECT_TRUE(QFile::exists(out + "/b.txt"));
    EXPECT_FALSE(QFile::exists(out + "/a.txt"));
    EXPECT_EQ(shelf->items().size(), 2u); // copied, still on the shelf

    // A folder that is gone: nothing is lost, the log says why.
    shelf->setSelection({});
    // Called for its side effect: it takes the lines logged so far, so the next call returns only
    // those of the failed send, one for each of the two items.
    logLines();
    h->clickOn("shelf.folder." + gone);
    EXPECT_EQ(shelf->items().size(), 2u);
    EXPECT_TRUE(QFile::exists(home.path() + "/a.txt"));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("send failed: ")) << lines[0].toStdString();

    // With auto-remove on, the same chip moves instead of copying. Nothing is selected by now, so
    // both items are sent.
    settings.set(key::autoRemoveShelfItems, true);
    h->clickOn("shelf.folder." + out);
    EXPECT_TRUE(shelf->items().empty());
    EXPECT_TRUE(QFile::exists(out + "/a.txt"));
    // The earlier copy of b.txt is still in the folder, so the second one gets a number instead of
    // replacing it. a.txt meets no such file and keeps its name.
    EXPECT_TRUE(QFile::exists(out + "/b 1.txt"));
    EXPECT_FALSE(QFile::exists(home.path() + "/a.txt"));
    (void)a;
}

TEST_F(ShelfPaneTest, EmptyShelfInvitesADropAndBrightensWhileOneHovers) {
    auto h = page();
    EXPECT_EQ(h->find("shelf.empty.title")->data().text(), "Drop files here");
    EXPECT_TRUE(h->texts().contains("They stay on the shelf until you drag them out"));
    EXPECT_FALSE(h->exists("shelf.toolbar"));
    const QImage rest = renderOnBlack(*h, "shelf_empty");
    vm->setDropTargeted(true);
    // Long enough for the change to finish: the symbol grows from 26 to about 29.1 and the
    // outline's opacity reaches one half.
    h->advance(0.3);
    EXPECT_EQ(h->find("shelf.empty.title")->data().text(), "Drop to add");
    EXPECT_NEAR(h->frame("shelf.empty.symbol").width(), 26 * 1.12, 1.5);
    EXPECT_NEAR(h->find("shelf.empty.outline")->data().stroke()->color.alphaF(), 0.5, 0.01);
    const QImage targeted = renderOnBlack(*h, "shelf_empty_targeted");
    // The dashed outline on the left edge is lit brighter.
    const QRectF outline = h->frame("shelf.empty.outline");
    // Counts points down the left edge that became clearly lighter. The gaps between dashes do not
    // change, so a fair number is asked for, not the whole edge.
    int brighter = 0;
    for (double y = outline.top() + 10; y < outline.bottom() - 10; y += 1)
        brighter += qGray(pixelAt(targeted, {outline.left(), y}).rgb()) >
                    qGray(pixelAt(rest, {outline.left(), y}).rgb()) + 20;
    EXPECT_GT(brighter, 10);
}

TEST_F(ShelfPaneTest, ShortRowSitsInTheMiddleAndALongOneScrolls) {
    const QUuid first = addUserFile("one.txt");
    auto h = page();
    EXPECT_EQ(h->find("shelf.count")->data().text(), "1 item");
    // A single tile is centred on the page: 646 / 2 = 323, give or take 2.
    EXPECT_NEAR(h->frame(tileTag(first)).center().x(), pageSize.width() / 2, 2);
    std::vector<QUuid> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(addUserFile(QString("file %1 with a rather long name.txt").arg(i)));
    h->advance(0);
    const QRectF row = h->frame("shelf.row");
    EXPECT_LE(row.width(), pageSize.width());
    // ids is oldest first here, so its front is the second tile from the right end.
    const double before = h->frame(tileTag(ids.front())).x();
    // An ordinary vertical wheel step moves the row sideways: turning it down shifts the tiles to
    // the left.
    h->scroll(row.center(), {0, -120});
    h->advance(0);
    EXPECT_LT(h->frame(tileTag(ids.front())).x(), before);
    renderOnBlack(*h, "shelf_many");
}

// Sizes count in thousands, with more decimals for larger units: 12,400 bytes give "12 KB",
// 1,440,000 give "1.4 MB" and 2,125,000,000 give "2.13 GB", the half rounded up. Anything above
// zero shows at least 1 KB.
TEST(ShelfPaneTexts, SizesInFileStyle) {
    EXPECT_EQ(ShelfPane::sizeText(0), "Zero KB");
    EXPECT_EQ(ShelfPane::sizeText(300), "1 KB");
    EXPECT_EQ(ShelfPane::sizeText(12'400), "12 KB");
    EXPECT_EQ(ShelfPane::sizeText(1'440'000), "1.4 MB");
    EXPECT_EQ(ShelfPane::sizeText(2'125'000'000), "2.13 GB");
    // No text means no refusal, so the prompt closes when the name was left as it was.
    EXPECT_EQ(ShelfPane::refusalText(Result::unchanged), "");
}

} // namespace
} // namespace tw::test
