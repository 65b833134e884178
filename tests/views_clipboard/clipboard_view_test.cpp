/*
 * Drives the clipboard pane through clicks, typing and menu choices, with a clipboard history fed
 * from a fake clipboard. A test copies texts as another application would, then reads the tiles'
 * captions, symbols and borders from the element tree, which must be refreshed after a change to
 * the history or settings. Time passes only when a test advances it, so the short flash of a
 * clicked tile can be stepped through. Where colours or clipping matter, the pane is rendered,
 * laid over black and measured by pixel; these pictures are saved when TW_RENDER_DIR is set.
 */
#include "core/settings.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/local_file_ops.h"
#include "platform/manual_main_queue.h"
#include "shelf/clipboard_manager.h"
#include "shelf/shelf_manager.h"
#include "support/fake_clipboard.h"
#include "support/fake_frontmost_app.h"
#include "support/fake_thumbnails.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"
#include "support/test_host.h"
#include "ui/focus_ring.h"
#include "views/clipboard/clipboard_view.h"

#include <QMimeData>
#include <QPainter>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

using ui::Element;
using ui::TestHost;

// Holds the history and the one host that shows it. Tiles are numbered from 0 in the order shown,
// newest first unless pinned. Of the readers, tiles() refreshes the pane itself, while kind(),
// border(), within() and count() read the tree as it stands.
class ClipboardPane : public ::testing::Test {
protected:
    ClipboardPane() {
        // Both managers run before a test's body, so its first copy is already recorded.
        shelf.start();
        history.start();
    }
    // A copy in another application, a second after the one before.
    void copyText(const QString& text, std::optional<QString> app = QString("Editor")) {
        // The second between copies gives the entries distinct dates, on which their order rests.
        // The application must be set before the copy is made and the queue run, or the entry
        // would carry the previous source; nullopt stands for an unknown one.
        queue.advance(1);
        frontmost.current = std::move(app);
        clipboard.copyText(text);
        queue.runPending();
    }
    // Created on first use and then kept, so the search query and a running flash last from call
    // to call. While shown is false the builder returns an empty node, which takes the page and
    // its state out of the tree.
    TestHost& pane() {
        if (!host)
            host = std::make_unique<TestHost>(
                queue, [this](ui::BuildContext&) { return shown ? ClipboardView::view(history, settings) : ui::Node(); },
                QSizeF(640, 140));
        return *host;
    }
    // The fixture connects nothing from the history to the host, so a rebuild is asked for by
    // hand. The step of zero seconds carries it out without moving a flash along.
    void refresh() {
        pane().host().setNeedsRebuild();
        pane().advance(0);
    }
    // The captions of the tiles, in the order shown.
    QStringList tiles() {
        refresh();
        QStringList out;
        // A tile that was removed or filtered out stays in the tree while it animates away, so
        // those on their way out are skipped.
        for (Element* e : pane().findAll("clipboard.tile.caption"))
            if (!pane().isExiting(*e)) out << e->data().text();
        return out;
    }
    // Like border() below, this dereferences what within() finds, so the tile must be in the tree
    // already.
    QString kind(int tile) { return within(tile, "clipboard.tile.kind")->data().symbolName(); }
    QColor border(int tile) { return within(tile, "clipboard.tile.border")->data().stroke()->color; }
    // Gives the first element with this tag inside one tile, or null if the tile or the element is
    // missing. Searching below the tile matters because the same tags recur in all of them.
    Element* within(int tile, const QString& tag) {
        Element* found = nullptr;
        if (Element* t = pane().find("clipboard.tile." + QString::number(tile)))
            t->forEach([&](Element& e) {
                if (!found && e.data().tag == tag) found = &e;
            });
        return found;
    }
    QString count() { return pane().find("clipboard.count")->data().text(); }
    // The click gives the field the keyboard. Text typed afterwards is added to the query: "ALP"
    // and then "habet" make "ALPhabet".
    void search(const QString& text) {
        pane().clickOn("clipboard.search");
        pane().type(text);
        pane().advance(0);
    }
    // Before anything was copied there is no data, which reads as an empty string.
    QString clipboardText() const { return clipboard.data ? clipboard.data->text() : QString(); }

    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    // The members from here on take earlier ones by reference, so they must stay below them: the
    // shelf needs the files, bookmarks and thumbnails, and the history needs the shelf.
    Settings settings{store, notifications};
    ManualMainQueue queue;
    FakeClipboard clipboard;
    FakeFrontmostApp frontmost;
    LocalFileOps files;
    FileBookmarks bookmarks;
    FakeThumbnails thumbnails;
    ShelfManager shelf{settings, queue, files, bookmarks, thumbnails};
    ClipboardManager history{settings, queue, clipboard, frontmost, shelf};
    bool shown = true;
    // Declared last and so destroyed first, since its builder reads the history, the settings and
    // shown.
    std::unique_ptr<TestHost> host;
};

TEST_F(ClipboardPane, TheNoticesStandInForTheRowWhenOffOrEmpty) {
    refresh();
    EXPECT_EQ(pane().find("clipboard.notice.title")->data().text(), "Nothing copied yet");
    EXPECT_EQ(pane().find("clipboard.notice.subtitle")->data().text(), "Whatever you copy shows up here");
    EXPECT_FALSE(pane().exists("clipboard.search"));

    // Copied while the history is still on. Switching it off hides the entry without deleting it,
    // as the last part of the test shows.
    copyText("kept while off");
    settings.set(key::clipboardHistoryEnabled, false);
    refresh();
    EXPECT_EQ(pane().find("clipboard.notice.title")->data().text(), "Clipboard history is off");
    EXPECT_FALSE(pane().exists("clipboard.search"));
    EXPECT_TRUE(tiles().isEmpty());

    settings.set(key::clipboardHistoryEnabled, true);
    EXPECT_EQ(tiles(), QStringList{"kept while off"});
    EXPECT_FALSE(pane().exists("clipboard.notice"));
}

TEST_F(ClipboardPane, SearchFiltersTheTilesAndTheCount) {
    copyText("alpha one");
    copyText("Beta two");
    // The caption is trimmed and its line break becomes a space, giving "alphabet soup".
    copyText("  alphabet\nsoup  ");
    EXPECT_EQ(tiles(), (QStringList{"alphabet soup", "Beta two", "alpha one"}));
    EXPECT_EQ(count(), "3 items");
    EXPECT_FALSE(pane().exists("clipboard.search.clear"));

    // Case does not matter: "ALP" finds "alphabet" and "alpha" but not "Beta two".
    search("ALP");
    EXPECT_EQ(tiles(), (QStringList{"alphabet soup", "alpha one"}));
    EXPECT_EQ(count(), "2 items");
    pane().type("habet");
    EXPECT_EQ(tiles(), QStringList{"alphabet soup"});
    EXPECT_EQ(count(), "1 item");
    pane().type("zzz");
    EXPECT_TRUE(tiles().isEmpty());
    EXPECT_EQ(count(), "0 items");                  // the toolbar stays
    ASSERT_TRUE(pane().exists("clipboard.search.clear"));

    pane().clickOn("clipboard.search.clear");
    EXPECT_EQ(tiles().size(), 3);
    EXPECT_FALSE(pane().exists("clipboard.search.clear"));

    // Leaving the tab and coming back starts with an empty query.
    search("beta");
    EXPECT_EQ(tiles(), QStringList{"Beta two"});
    shown = false;
    // This build without the page is what drops the query. Setting shown to false and back with no
    // build between would leave the old page, and its query, in place.
    refresh();
    shown = true;
    EXPECT_EQ(tiles().size(), 3);
}

TEST_F(ClipboardPane, AClickCopiesBackAndFlashesOnlyThatTile) {
    copyText("first");
    copyText("second");
    const QColor accent = settings.effectiveAccentColor();
    refresh();
    EXPECT_EQ(kind(0), "text.alignleft");
    // The border of a tile at rest: white at 8 per cent.
    EXPECT_EQ(border(0), QColor::fromRgbF(1, 1, 1, 0.08f));

    // Tile 1 is "first", the older copy. Copying it back does not move it to the front, so the
    // numbers stay valid through the test.
    pane().clickOn("clipboard.tile.1");
    EXPECT_EQ(clipboardText(), "first");
    refresh();
    EXPECT_EQ(kind(1), "checkmark");
    EXPECT_EQ(border(1), accent);
    EXPECT_EQ(pane().toolTip("clipboard.tile.1"), "Copied");
    EXPECT_EQ(kind(0), "text.alignleft");
    EXPECT_EQ(history.entries().size(), 2u); // our own copy is not recorded again

    // A second click within the flash does not lengthen it.
    pane().advance(0.8);
    pane().clickOn("clipboard.tile.1");
    // Now 1.3 seconds have passed since the first click and 0.5 since the second. The mark is
    // gone, so the flash was timed from the first; restarted, it would still be on.
    pane().advance(0.5);
    EXPECT_EQ(kind(1), "text.alignleft");

    // A click on another tile moves the flash; the earlier clearing does nothing.
    pane().clickOn("clipboard.tile.1");
    pane().advance(1.0);
    pane().clickOn("clipboard.tile.0");
    EXPECT_EQ(clipboardText(), "second");
    // The click on tile 1 is 1.3 seconds old, so its clearing has come due, while tile 0 is 0.3
    // seconds into its own flash. A clearing that did not check which tile is flashing would put
    // out the mark on tile 0.
    pane().advance(0.3);
    EXPECT_EQ(kind(0), "checkmark");
    EXPECT_EQ(kind(1), "text.alignleft");
    pane().advance(1.0);
    EXPECT_EQ(kind(0), "text.alignleft");

    // The menu's Copy copies without the flash.
    EXPECT_EQ(pane().contextMenu("clipboard.tile.1"), (QStringList{"Copy", "Pin", "Send to Shelf", "-", "Remove"}));
    // The border and symbol of a flash belong to a click on the tile; this path changes the
    // clipboard alone.
    ASSERT_TRUE(pane().chooseMenuItem("clipboard.tile.1", "Copy"));
    EXPECT_EQ(clipboardText(), "first");
    refresh();
    EXPECT_EQ(kind(1), "text.alignleft");
}

// Another program kept the clipboard: the tile says the copy did not take,
// never that it did, and the next copy that takes shows the check mark.
TEST_F(ClipboardPane, ACopyThatDidNotTakeSaysSoInsteadOfTheCheckMark) {
    copyText("first");
    copyText("second");
    // From here the fake clipboard turns writes down, so the click runs its usual course but the
    // copy does not take.
    clipboard.refuseWrites = true;
    pane().clickOn("clipboard.tile.1");
    refresh();
    EXPECT_EQ(kind(1), ClipboardView::failedSymbol);
    EXPECT_EQ(border(1), ClipboardView::failedColor());
    EXPECT_EQ(pane().toolTip("clipboard.tile.1"), ClipboardView::failedText);
    EXPECT_EQ(kind(0), "text.alignleft");
    pane().advance(0.3); // past the flash's ease in
    const QImage picture = pane().render(2.0);
    QImage drawn(picture.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(2.0);
    drawn.fill(Qt::black);
    // The temporary painter ends with this statement, so the image is finished before it is saved
    // or read. Black is laid underneath because the render may have transparent parts, which would
    // distort the colour checks.
    QPainter(&drawn).drawImage(0, 0, picture);
    // Empty when the variable is not set; the checks below are the same either way.
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    if (!dir.isEmpty()) {
        drawn.save(dir + "/clipboard_not_copied.png");
        QImage small(pane().render(1.0).size(), QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::black);
        QPainter(&small).drawImage(0, 0, pane().render(1.0));
        small.save(dir + "/clipboard_not_copied_1x.png");
    }
    // The tile's edge in the warning's colour.
    const QRectF tile = pane().frame("clipboard.tile.1");
    QColor edge;
    // Grown by the hover around its centre.
    for (double x = tile.left() - 4; x <= tile.left() + 1; x += 0.5) {
        // Points are doubled to find the pixel, as the picture is drawn at twice the size. The
        // scan moves half a point, one pixel, at a time and keeps the reddest, since growth under
        // the pointer shifts the exact place of the edge.
        const QColor c = drawn.pixelColor((QPointF(x, tile.center().y()) * 2).toPoint());
        if (c.red() > edge.red()) edge = c;
    }
    // Much red with little blue tells the warning's colour from white or grey, in which the two
    // are equal.
    EXPECT_GT(edge.red(), 180);
    EXPECT_LT(edge.blue(), 90);
    // Together with the 0.3 seconds above this goes past the end of the flash, so the failure mark
    // clears like the check mark.
    pane().advance(ClipboardView::flashDuration);
    EXPECT_EQ(kind(1), "text.alignleft");

    clipboard.refuseWrites = false;
    pane().clickOn("clipboard.tile.1");
    refresh();
    EXPECT_EQ(kind(1), "checkmark");
    EXPECT_EQ(clipboardText(), "first");
}

TEST_F(ClipboardPane, AFlashThatOutlivesItsTileOrThePageTouchesNothing) {
    copyText("going");
    copyText("staying");
    refresh();
    pane().clickOn("clipboard.tile.1");
    // The tile is removed in the middle of its flash. Two seconds later the clearing has come due
    // with its entry gone, and the remaining tile, now number 0, must look as before.
    ASSERT_TRUE(pane().chooseMenuItem("clipboard.tile.1", "Remove"));
    EXPECT_EQ(tiles(), QStringList{"staying"});
    pane().advance(2);
    EXPECT_EQ(kind(0), "text.alignleft");

    pane().clickOn("clipboard.tile.0");
    shown = false;
    // Takes the page out of the tree while the flash is running.
    refresh();
    pane().advance(2); // the page went with its state: the clearing finds nothing
    shown = true;
    refresh();
    EXPECT_EQ(kind(0), "text.alignleft");
}

TEST_F(ClipboardPane, PinnedEntriesLeadAndUnpinnedOnesGoBackByDate) {
    copyText("oldest");
    copyText("middle");
    copyText("newest");
    const QColor accent = settings.effectiveAccentColor();
    refresh();
    EXPECT_EQ(pane().contextMenu("clipboard.tile.2").at(1), "Pin");
    ASSERT_TRUE(pane().chooseMenuItem("clipboard.tile.2", "Pin"));
    // The pinned entry moves to the front, and the others stay newest first behind it.
    EXPECT_EQ(tiles(), (QStringList{"oldest", "newest", "middle"}));
    EXPECT_EQ(kind(0), "pin.fill");
    // A pinned tile at rest has the accent colour at half opacity, which sets it apart from the
    // full accent of a flash.
    QColor half = accent;
    half.setAlphaF(0.5f);
    EXPECT_EQ(border(0), half);

    // Clicked, a pinned tile shows the check mark at full accent, then its pin again.
    pane().clickOn("clipboard.tile.0");
    refresh();
    EXPECT_EQ(kind(0), "checkmark");
    EXPECT_EQ(border(0), accent);
    pane().advance(1.3);
    EXPECT_EQ(kind(0), "pin.fill");
    EXPECT_EQ(border(0), half);

    // "Clear" keeps pinned entries.
    pane().clickOn("clipboard.clear");
    EXPECT_EQ(tiles(), QStringList{"oldest"});
    // A second "Clear" with only the pinned entry left must change nothing.
    pane().clickOn("clipboard.clear");
    EXPECT_EQ(tiles(), QStringList{"oldest"});

    // Newer than "oldest", yet shown after it as long as that one is pinned. Unpinned, "oldest"
    // falls back behind it by date.
    copyText("later");
    refresh();
    EXPECT_EQ(pane().contextMenu("clipboard.tile.0").at(1), "Unpin");
    ASSERT_TRUE(pane().chooseMenuItem("clipboard.tile.0", "Unpin"));
    EXPECT_EQ(tiles(), (QStringList{"later", "oldest"}));
    EXPECT_EQ(kind(1), "text.alignleft");
}

TEST_F(ClipboardPane, TheHeaderNamesTheKindAndTheSource) {
    copyText("no source", std::nullopt);
    copyText("https://example.org/a", QString("Browser"));
    copyText(" https://example.org/b", QString("Browser"));
    // copyText() handles text alone, so a copy of files repeats its steps by hand: application,
    // clock, copy, queue.
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")});
    frontmost.current = QString("Files");
    queue.advance(1);
    clipboard.copy(std::move(mime));
    queue.runPending();
    EXPECT_EQ(tiles(), (QStringList{"2 files", "https://example.org/b", "https://example.org/a", "no source"}));
    EXPECT_EQ(kind(0), "doc");
    EXPECT_EQ(kind(1), "text.alignleft"); // the leading space counts
    EXPECT_EQ(kind(2), "link");
    EXPECT_EQ(kind(3), "text.alignleft");
    EXPECT_EQ(within(0, "clipboard.tile.source")->data().text(), "Files");
    EXPECT_EQ(within(2, "clipboard.tile.source")->data().text(), "Browser");
    // With no known source the label is absent, not empty.
    EXPECT_EQ(within(3, "clipboard.tile.source"), nullptr);
}

TEST_F(ClipboardPane, AnEntryOfMegabytesIsShownShortened) {
    // Each round adds 18 characters, so the loop stops at 1,048,590, the first multiple of 18 that
    // reaches 1,048,576.
    QString huge;
    huge.reserve(1 << 20);
    while (huge.size() < (1 << 20)) huge += QStringLiteral("lorem ipsum dolor\n");
    // Puts the entries straight into the history, in the order they are to be shown. The emoji of
    // the second takes two UTF-16 units and starts one unit before the limit, so a cut exactly at
    // the limit would split it in half.
    history.injectPreviewEntries({{ClipboardPayload::fromText("\n\n   " + huge), QString("Editor")},
                                  {ClipboardPayload::fromText(QString(ClipboardView::captionLimit - 1, 'x') +
                                                              QString::fromUtf8("\U0001F44D") + "tail"),
                                   std::nullopt}});
    const QStringList shown = tiles();
    ASSERT_EQ(shown.size(), 2);
    // One more than the limit, for the ellipsis. The blank start of the text is trimmed before the
    // cut, so the caption opens with real words.
    EXPECT_LE(shown[0].size(), ClipboardView::captionLimit + 1);
    EXPECT_TRUE(shown[0].startsWith("lorem ipsum dolor lorem"));
    EXPECT_TRUE(shown[0].endsWith(QChar(0x2026)));
    // Never cut inside a character.
    EXPECT_EQ(shown[1], QString(ClipboardView::captionLimit - 1, 'x') + QChar(0x2026));
    // The tool tip has the same bound, so hovering does not lay out a megabyte of text.
    EXPECT_LE(pane().toolTip("clipboard.tile.0").size(), ClipboardView::captionLimit + 1);
}

TEST_F(ClipboardPane, TheCountReadsInTheSingularOnlyForOne) {
    // Zero takes the plural, as an empty search result shows it.
    EXPECT_EQ(ClipboardView::countText(0), "0 items");
    EXPECT_EQ(ClipboardView::countText(1), "1 item");
    EXPECT_EQ(ClipboardView::countText(2), "2 items");
}

// The keyboard's ring around the last tile of a row scrolled to its end
// shows whole, its right side too.
TEST_F(ClipboardPane, TheRingOfTheLastTileShowsWhole) {
    // Six tiles are wider than the row, so the last one, "one", comes into full view only by
    // scrolling.
    for (const char* text : {"one", "two", "three", "four", "five", "six"}) copyText(text);
    // Inside the notch's margin, as the open notch shows it.
    TestHost notch(queue, [this](ui::BuildContext&) { return ClipboardView::view(history, settings).padding(12); },
                   QSizeF(664, 164));
    // This test has its own host: 664 by 164 less the padding of 12 on each side leaves the view
    // its usual 640 by 140.
    notch.host().beginKeyboardNavigation();
    // Backwards from the first control wraps to the last tile.
    notch.pressKey(Qt::Key_Backtab);
    // Time for the row to scroll and the ring to appear before positions are read.
    notch.advance(1);
    const QString last = "clipboard.tile.5";
    // The pixel checks mean something only if the focus really is on the last tile and, as checked
    // next, the row has scrolled it fully into view.
    ASSERT_EQ(notch.find(last)->identity, notch.host().focusedControl());
    const QRectF tile = notch.frame(last);
    ASSERT_LE(tile.right(), notch.frame("clipboard.row").right() + 0.5);
    const QImage drawn = notch.render(2.0);
    QImage image(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::black);
    QPainter(&image).drawImage(0, 0, drawn);
    if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty())
        image.save(dir + "/clipboard_last_tile_ring.png");
    // On the ring's line, just right of the tile and just above it.
    const double out = ui::FocusRing::gap + ui::FocusRing::width / 2;
    // Takes a place in points and gives a lightness from 0 to 255. The offset above puts it on the
    // middle of the ring's stroke: the gap plus half the stroke's width.
    const auto lightness = [&](QPointF p) { return image.pixelColor((p * 2).toPoint()).lightness(); };
    // The right side is the one a clip at the row's end would cut off, and the top the one a clip
    // at its upper edge would. Without the ring both places would be dark.
    EXPECT_GT(lightness({tile.right() + out, tile.center().y()}), 150);
    EXPECT_GT(lightness({tile.center().x(), tile.top() - out}), 150);
}

// Renders of the main states, for a person to look at (TW_RENDER_DIR).
TEST_F(ClipboardPane, ALongAddressGoesOnOverTheTilesFourLines) {
    const QString address = "https://example.org/projects/launch-plan/2026/notes/drafts/final-final-v3-for-review.pdf?version=3&lang=en";
    copyText(address);
    refresh();
    Element* caption = within(0, "clipboard.tile.caption");
    ASSERT_NE(caption, nullptr);
    // Broken inside the word where it does not fit, cut after the fourth line.
    ASSERT_EQ(caption->lines.size(), 4u);
    // The caption begins with the start of the address, so the cut is at its end.
    EXPECT_TRUE(caption->lines[0].startsWith("https://"));
    EXPECT_TRUE(caption->lines[3].endsWith(QChar(0x2026)));
    // Nothing dropped at the breaks.
    QString joined;
    // The lines are joined with nothing between them. Less the final ellipsis, the result must be
    // an unbroken beginning of the address, so a character lost or added at a break would fail.
    for (const QString& line : caption->lines) joined += line;
    EXPECT_TRUE(address.startsWith(joined.chopped(1)));
}

// What each state of the pane draws: the notices' texts, the tiles on their
// grey, the picture of an image entry, the copied tile's accent border, and
// nothing where a search left no tile.
TEST_F(ClipboardPane, RendersTheMainStates) {
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    // Brings the pane up to date, lets one frame of a sixtieth of a second pass and lays the
    // render over black. The image is returned for the pixel checks and saved only if a directory
    // is given.
    auto draw = [&](const char* name) {
        refresh();
        pane().advance(1.0 / 60);
        const QImage drawn = pane().render(2.0);
        QImage image(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::black);
        QPainter(&image).drawImage(0, 0, drawn);
        if (!dir.isEmpty()) image.save(dir + "/clipboard_" + name + ".png");
        return image;
    };
    const auto at = [](const QImage& image, QPointF p) { return image.pixelColor((p * 2).toPoint()); };
    // Some of a text's glyphs are lit inside its frame.
    const auto inked = [&](const QImage& image, const QString& tag) {
        const QRectF r = pane().frame(tag);
        // Half a point is one pixel at this scale, so the whole frame is looked at. The threshold
        // of 60 lies above the tile's own grey, about 20 or 36 under the pointer, so the
        // background does not count as text.
        for (double y = r.top(); y < r.bottom(); y += 0.5)
            for (double x = r.left(); x < r.right(); x += 0.5)
                if (qGray(at(image, {x, y}).rgb()) > 60) return true;
        return false;
    };
    const auto grey = [](const QColor& c) { return qGray(c.rgb()); };

    const QImage empty = draw("empty");
    EXPECT_TRUE(inked(empty, "clipboard.notice.title"));
    EXPECT_TRUE(inked(empty, "clipboard.notice.subtitle"));
    settings.set(key::clipboardHistoryEnabled, false);
    // The drawing is done as an argument, so the pane is refreshed before inked() asks for the
    // title's frame. Frames come from the current tree, and an image has to be checked before the
    // pane changes again.
    EXPECT_TRUE(inked(draw("off"), "clipboard.notice.title"));
    settings.set(key::clipboardHistoryEnabled, true);

    // An even colour, so the centre of the image tile can be compared with it after scaling.
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    history.injectPreviewEntries({{ClipboardPayload::fromText("Meeting notes: bring the slides"), QString("Notes")},
                                  {ClipboardPayload::fromText("https://example.org/launch-plan"), QString("Firefox")},
                                  {ClipboardPayload::fromImage(picture), QString("Screenshot")},
                                  {ClipboardPayload::fromText("A longer paragraph that wraps over several lines of "
                                                              "the tile and is cut after the fourth line of text"),
                                   QString("Text Editor")},
                                  {ClipboardPayload::fromFiles({QUrl::fromLocalFile("/tmp/report.pdf")}), QString("Files")}});
    const QImage list = draw("list");
    // White at 0.08 over black is 0.08 times 255, about 20. The sample is taken 12 points left of
    // and 5 above the lower right corner, inside the tile but clear of its border.
    for (int i = 0; i < 4; ++i) { // the fifth reaches past the pane's edge
        const QRectF tile = pane().frame("clipboard.tile." + QString::number(i));
        // The tile's own grey (white 0.08 on black) below its content.
        EXPECT_NEAR(grey(at(list, tile.bottomRight() + QPointF(-12, -5))), 20, 6) << i;
    }
    const QColor shown = at(list, pane().frame("clipboard.tile.image").center());
    EXPECT_NEAR(shown.red(), 40, 12);
    EXPECT_NEAR(shown.green(), 120, 12);
    EXPECT_NEAR(shown.blue(), 200, 12);
    EXPECT_TRUE(inked(list, "clipboard.count"));

    pane().clickOn("clipboard.tile.1");
    // Lets the flash ease in, so the border has its full colour when it is measured.
    pane().advance(0.3);
    const QImage copied = draw("copied");
    // The copied tile's border in the accent colour, its own the strongest.
    const QColor accent = settings.effectiveAccentColor();
    const QRectF flashed = pane().frame("clipboard.tile.1");
    QColor edge;
    // Keeps the bluest pixel across the edge, which finds the accent as long as it is bluer than
    // the grey beside it.
    for (double x = flashed.left() - 1; x <= flashed.left() + 1; x += 0.5) {
        const QColor c = at(copied, QPointF(x, flashed.center().y()));
        if (c.blue() > edge.blue()) edge = c;
    }
    EXPECT_NEAR(edge.red(), accent.red(), 40);
    EXPECT_NEAR(edge.green(), accent.green(), 40);
    EXPECT_NEAR(edge.blue(), accent.blue(), 40);
    // The tile under the pointer is lighter (white 0.14) than the others.
    EXPECT_NEAR(grey(at(copied, flashed.bottomRight() + QPointF(-12, -5))), 36, 8);
    const QRectF other = pane().frame("clipboard.tile.3");
    EXPECT_NEAR(grey(at(copied, other.bottomRight() + QPointF(-12, -5))), 20, 6);

    // Taken before the search, as afterwards there is no tile 1 to ask for its frame.
    const QRectF second = pane().frame("clipboard.tile.1");
    search("note");
    const QImage found = draw("search");
    EXPECT_EQ(count(), "1 item");
    EXPECT_TRUE(inked(found, "clipboard.tile.caption"));
    // The query "note" leaves the meeting notes alone, so this place must be black again; a tile
    // left there would read about 20.
    EXPECT_LT(grey(at(found, second.center())), 5); // no second tile
}

} // namespace
} // namespace tw::test
