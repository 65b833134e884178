/*
 * Checks the clipboard history from a copy to its entry, its stored form, its way back to the
 * clipboard and its way to the shelf. Fakes stand in for the clipboard, the frontmost app and the
 * thumbnails, while the settings, the shelf and the history are the real classes over an in-memory
 * store. A copy made on the fake clipboard reaches the history, which updates its entries and
 * writes texts and pins to the store. Building a new history over the same store plays the part of
 * a restart. The image tests extend the same fixture with encoded pictures and a byte budget.
 */
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/local_file_ops.h"
#include "platform/manual_main_queue.h"
#include "shelf/clipboard_manager.h"
#include "shelf/shelf_manager.h"
#include "support/fake_clipboard.h"
#include "support/fake_frontmost_app.h"
#include "support/fake_thumbnails.h"
#include "support/fixture_files.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

class ClipboardHistory : public ::testing::Test {
protected:
    // The shelf is started first because the history is handed it and sends entries to it.
    ClipboardHistory() {
        shelf.start();
        makeHistory();
    }
    // The old history is destroyed before the new one is built, so there are never two following
    // the clipboard here. Store and settings stay, which makes this a restart: what the new
    // history shows after it can only come from the store.
    void makeHistory() {
        history.reset();
        history = std::make_unique<ClipboardManager>(settings, queue, clipboard, frontmost, shelf);
        history->start();
    }
    // Nothing is timed: whatever a change starts has run by now.
    void tick() { queue.runPending(); }
    // The app has to be set before the copy, since the entry is recorded while the clipboard
    // announces the change and takes its source app from there.
    void copyText(const QString& text, std::optional<QString> app = QString("Editor")) {
        frontmost.current = std::move(app);
        clipboard.copyText(text);
        tick();
    }
    void copy(std::unique_ptr<QMimeData> mime) {
        clipboard.copy(std::move(mime));
        tick();
    }
    static QImage picture() {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }
    QStringList previews() const {
        QStringList list;
        for (const auto& entry : history->entries()) list.append(entry.preview());
        return list;
    }
    // Reads the store directly rather than the history, so it shows what a restart would find.
    QStringList storedTexts() const { return store.value("clipboardTextHistory").toStringList(); }
    // Opening for writing creates the file empty, which is enough for tests that need only an
    // existing path.
    QString file(const QString& name) {
        QFile f(home.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }

    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    FakeClipboard clipboard;
    FakeFrontmostApp frontmost;
    LocalFileOps files;
    FileBookmarks bookmarks;
    FakeThumbnails thumbnails;
    ShelfManager shelf{settings, queue, files, bookmarks, thumbnails};
    // Declared last, so it is destroyed before the clipboard, the settings and the shelf it was
    // built with.
    std::unique_ptr<ClipboardManager> history;
};

TEST_F(ClipboardHistory, CopyingAgainMovesTheEntryToTheFront) {
    // The text is put on the clipboard while no history exists. What was there before the start is
    // not recorded, not even when it is offered once more afterwards.
    history.reset();
    clipboard.copyText("already there at start");
    makeHistory();
    clipboard.offerCurrent();
    EXPECT_TRUE(history->entries().empty());

    copyText("  one\ntwo  ", "Editor");
    // A copy of the entry, not a reference, because the next copies reorder and update the list it
    // came from.
    const auto first = history->entries().front();
    // Moves the clock on, so that the second copy's time can be strictly later than the first.
    queue.advance(10);
    copyText("other");
    copyText("  one\ntwo  ", "Terminal");
    ASSERT_EQ(history->entries().size(), 2u);
    const auto& again = history->entries().front();
    // The same text keeps its entry and id; only its place, time and source app are renewed. The
    // payload and the store keep the text exactly, while the preview trims it and joins its lines.
    EXPECT_EQ(again.id, first.id);
    EXPECT_GT(again.copiedAt, first.copiedAt);
    EXPECT_EQ(again.sourceApp, QString("Terminal"));
    EXPECT_EQ(again.payload.text()->toString(), "  one\ntwo  ");
    EXPECT_EQ(again.preview(), "one two");
    EXPECT_EQ(storedTexts(), (QStringList{"  one\ntwo  ", "other"}));
}

TEST_F(ClipboardHistory, WhatGetsRecorded) {
    // A text of white space only does not count as text, so the image beside it is taken.
    auto blankAndImage = std::make_unique<QMimeData>();
    blankAndImage->setText(" \n\t ");
    blankAndImage->setImageData(picture());
    copy(std::move(blankAndImage));
    EXPECT_EQ(previews(), QStringList{"Image"});

    const QString a = file("a.txt"), b = file("b.txt");
    auto filesAndNames = std::make_unique<QMimeData>();
    // Files win over the text that comes with them, and the web address is not counted: three
    // addresses give "2 files".
    filesAndNames->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl("https://example.org")});
    filesAndNames->setText(a + "\n" + b);
    copy(std::move(filesAndNames));
    EXPECT_EQ(previews(), (QStringList{"2 files", "Image"}));

    auto blankOnly = std::make_unique<QMimeData>();
    blankOnly->setText("   ");
    copy(std::move(blankOnly));
    copy(std::make_unique<QMimeData>());
    EXPECT_EQ(history->entries().size(), 2u);
    // Neither an image nor a list of files leaves anything in the stored texts.
    EXPECT_TRUE(storedTexts().isEmpty());

    // A folder's address may end in "/": the caption is still its name.
    auto folder = std::make_unique<QMimeData>();
    folder->setUrls({QUrl::fromLocalFile(home.path() + "/Photos/")});
    copy(std::move(folder));
    EXPECT_EQ(previews().first(), "Photos");
}

// The idle history sleeps: it follows the offers, takes each change once,
// and nothing is read while it is off.
TEST_F(ClipboardHistory, ChangesAreFollowedWithoutATimer) {
    queue.advance(ShelfManager::restoreDelay); // the shelf's restore, a moment after its start
    EXPECT_EQ(queue.pendingCount(), 0);
    clipboard.copyText("one");
    ASSERT_EQ(previews(), QStringList{"one"});
    const Seconds first = history->entries().front().copiedAt;
    queue.advance(5);
    // Offering the same content again is not a new copy: no entry is added and the time stays as
    // it was, even though the clock has moved on by 5.
    clipboard.offerCurrent();
    clipboard.offerCurrent();
    EXPECT_EQ(history->entries().size(), 1u);
    EXPECT_EQ(history->entries().front().copiedAt, first);
    EXPECT_EQ(queue.pendingCount(), 0);
    settings.set(key::clipboardHistoryEnabled, false);
    // Counting reads, not entries, shows that the clipboard is left alone while the history is
    // off, rather than read and then ignored.
    const int reads = clipboard.reads;
    clipboard.copyText("while off");
    EXPECT_EQ(clipboard.reads, reads);
}

// An owner that never sent its data: one log line, no entry, and the next
// copy is recorded as usual.
TEST_F(ClipboardHistory, AnOfferThatCouldNotBeReadRecordsNothing) {
    DiagnosticLog::useFile(home.state() + "/test.log");
    clipboard.copyUnreadable("the owner did not send \"UTF8_STRING\" within 2 s");
    tick();
    EXPECT_TRUE(history->entries().empty());
    // A failed read does not even create the key in the store.
    EXPECT_FALSE(store.contains("clipboardTextHistory"));
    copyText("next");
    EXPECT_EQ(previews(), QStringList{"next"});

    // Lines may still be held back, so the log is flushed before its file is read.
    DiagnosticLog::flush();
    QFile log(home.state() + "/test.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_EQ(lines.count("[clipboard]"), 1) << lines.toStdString();
    EXPECT_TRUE(lines.contains("not recorded: the owner did not send \"UTF8_STRING\" within 2 s"))
        << lines.toStdString();
}

TEST_F(ClipboardHistory, TextsOverAMebibyteAreNotRecorded) {
    DiagnosticLog::useFile(home.state() + "/test.log");
    // One byte for each character, so this is exactly the limit, which is still allowed.
    const QString fits(ClipboardManager::textByteLimit, QLatin1Char('a'));
    // Half as many characters as the limit, two bytes each: one over.
    const QString over = QString(ClipboardManager::textByteLimit / 2, QChar(0xe9)) + "!";
    copyText(over);
    EXPECT_TRUE(history->entries().empty());
    EXPECT_FALSE(store.contains("clipboardTextHistory"));
    copyText(fits);
    EXPECT_EQ(history->entries().size(), 1u);

    DiagnosticLog::flush();
    QFile log(home.state() + "/test.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_EQ(lines.count("[clipboard]"), 1) << lines.toStdString();
    // The size in the log is counted in encoded bytes: half the limit in characters of two bytes
    // gives the limit, and the "!" makes it one more.
    EXPECT_TRUE(lines.contains(QString("a text of %1 bytes").arg(ClipboardManager::textByteLimit + 1)))
        << lines.toStdString();
}

TEST_F(ClipboardHistory, ConcealedContentIsSkipped) {
    const QStringList markers = ClipboardManager::markerTypes();
    // Each marker type is tried by itself, so every one of them has to be enough to keep the text
    // out of both the entries and the store.
    for (const QString& marker : markers) {
        auto mime = std::make_unique<QMimeData>();
        mime->setText("hunter2");
        mime->setData(marker, "");
        copy(std::move(mime));
    }
    auto kde = std::make_unique<QMimeData>();
    kde->setText("hunter2");
    kde->setData("x-kde-passwordManagerHint", "secret");
    copy(std::move(kde));
    tick();
    EXPECT_TRUE(history->entries().empty());
    EXPECT_FALSE(store.contains("clipboardTextHistory"));

    auto hinted = std::make_unique<QMimeData>();
    hinted->setText("not a password");
    // This type is judged by its value, not by its presence: "secret" above hides the text,
    // "other" lets it be recorded.
    hinted->setData("x-kde-passwordManagerHint", "other");
    copy(std::move(hinted));
    EXPECT_EQ(previews(), QStringList{"not a password"});
}

TEST_F(ClipboardHistory, LimitTrimsOnlyUnpinnedEntries) {
    // A limit of 0 acts as 1: the newest entry stays and "b" pushes out "a".
    settings.set(key::clipboardHistoryLimit, 0);
    copyText("a");
    copyText("b");
    EXPECT_EQ(previews(), QStringList{"b"});

    settings.set(key::clipboardHistoryLimit, 10);

    // Twelve pins under a limit of 10: all of them stay, because pinned entries are neither
    // trimmed nor counted.
    for (int i = 0; i < 12; ++i) {
        copyText(QString("pin %1").arg(i));
        history->togglePin(history->entries().front());
    }
    // Of plain 0 to plain 14 the ten newest remain, plain 5 to plain 14, so plain 4 is the last
    // one to be dropped.
    for (int i = 0; i < 15; ++i) copyText(QString("plain %1").arg(i));
    int pinned = 0, unpinned = 0;
    for (const auto& e : history->entries()) (e.isPinned ? pinned : unpinned)++;
    EXPECT_EQ(pinned, 12);
    EXPECT_EQ(unpinned, 10);
    EXPECT_EQ(previews().filter("plain").first(), "plain 14");
    EXPECT_FALSE(previews().contains("plain 4"));
}

// Files go back as every file manager reads them, always as a copy.
TEST_F(ClipboardHistory, FilesCopyBackInEveryFileManagersForm) {
    // The space in the second name makes sure that addresses are written in their encoded form.
    const QString one = file("one.txt"), two = file("two words.txt");
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
    copy(std::move(mime));
    ASSERT_TRUE(history->copyBack(history->entries().front()));
    // The verb stands on the first line and each address on its own, with no line break after the
    // last.
    const QByteArray list = "copy\n" + QUrl::fromLocalFile(one).toEncoded() + "\n" + QUrl::fromLocalFile(two).toEncoded();
    EXPECT_EQ(clipboard.data->data("x-special/gnome-copied-files"), list);
    EXPECT_EQ(clipboard.data->data("x-special/mate-copied-files"), list);
    EXPECT_EQ(clipboard.data->urls(), (QList<QUrl>{QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)}));
}

// A file manager's cut: once pasted elsewhere its files are gone from where
// the entry names them, and the entry says so instead of handing them out.
TEST_F(ClipboardHistory, ACutWhoseFilesMovedSaysSo) {
    const QString cut = file("cut.txt"), copied = file("copied.txt");
    for (const auto& [path, verb] : {std::pair{copied, "copy"}, std::pair{cut, "cut"}}) {
        auto mime = std::make_unique<QMimeData>();
        // Only this type is set, so both the files and the verb have to be read from it.
        mime->setData("x-special/gnome-copied-files", QByteArray(verb) + "\n" + QUrl::fromLocalFile(path).toEncoded());
        copy(std::move(mime));
    }
    ASSERT_EQ(previews(), (QStringList{"cut.txt", "copied.txt"}));
    EXPECT_TRUE(history->entries()[0].isCut);
    EXPECT_FALSE(history->entries()[1].isCut);
    // Both files are still in place, so this call must leave the captions alone.
    history->noticeMovedFiles();
    EXPECT_EQ(previews(), (QStringList{"cut.txt", "copied.txt"}));

    int changes = 0;
    QObject::connect(history.get(), &ClipboardManager::changed, [&] { ++changes; });
    ASSERT_TRUE(QDir().mkpath(home.path() + "/Elsewhere"));
    // Stands in for the paste that completes the cut: the file now exists only at its new place.
    ASSERT_TRUE(QFile::rename(cut, home.path() + "/Elsewhere/cut.txt"));
    ASSERT_TRUE(QFile::remove(copied));
    history->noticeMovedFiles();
    EXPECT_EQ(changes, 1);
    // A copy's files that vanished are no cut's doing: that entry stays as it was.
    EXPECT_EQ(previews(), (QStringList{"cut.txt (moved)", "copied.txt"}));
    const int writes = clipboard.writes;
    // The refusal comes before anything is written, so what is on the clipboard now is not
    // replaced by addresses of missing files.
    EXPECT_FALSE(history->copyBack(history->entries().front()));
    EXPECT_EQ(clipboard.writes, writes);
    // The entry is already marked as moved, so a second look finds nothing new and sends no
    // further signal.
    history->noticeMovedFiles();
    EXPECT_EQ(changes, 1);
}

TEST_F(ClipboardHistory, OwnWritesAreNotRecorded) {
    copyText("first");
    copyText("second");
    const auto before = previews();
    // The older entry is chosen on purpose: if the history recorded its own write, "first" would
    // move to the front and the order would differ.
    history->copyBack(history->entries().back());
    EXPECT_EQ(clipboard.writes, 1);
    EXPECT_EQ(clipboard.data->text(), "first");
    tick();
    tick();
    EXPECT_EQ(previews(), before);

    auto image = std::make_unique<QMimeData>();
    image->setImageData(picture());
    copy(std::move(image));
    history->copyBack(history->entries().front());
    tick();
    // Two texts and one image; copying the image back has not added a fourth entry.
    EXPECT_EQ(history->entries().size(), 3u);
}

TEST_F(ClipboardHistory, PinsSurviveRestartsAndRecopies) {
    copyText("keep me");
    history->togglePin(history->entries().front());
    EXPECT_EQ(store.value("clipboardPinned").toStringList(), QStringList{"keep me"});
    // Raised so that the pin and all 60 texts stay in memory; what is cut below is cut by the
    // storing alone.
    settings.set(key::clipboardHistoryLimit, 100);
    for (int i = 0; i < 60; ++i) copyText(QString("text %1").arg(i));
    // The pin sits behind 60 newer texts, beyond the 50 stored ones.
    EXPECT_EQ(storedTexts().size(), 50);
    // The 50 stored texts are the pin and the 49 newest, text 59 down to text 11, so text 10 is
    // the first one left out.
    EXPECT_TRUE(storedTexts().contains("keep me"));
    EXPECT_FALSE(storedTexts().contains("text 10"));

    // Copying a pinned text again brings it to the front without losing its pin.
    copyText("keep me");
    EXPECT_TRUE(history->entries().front().isPinned);

    makeHistory();
    ASSERT_EQ(history->entries().size(), 50u);
    EXPECT_EQ(history->entries().front().preview(), "keep me");
    EXPECT_TRUE(history->entries().front().isPinned);
    // Only texts and pins are stored, so a restored entry has no source app and gets the earliest
    // time as a placeholder.
    EXPECT_EQ(history->entries().front().copiedAt, ClipboardEntry::distantPast);
    EXPECT_FALSE(history->entries().front().sourceApp);
    EXPECT_FALSE(history->entries()[1].isPinned);
}

// Another version (or an older limit) may have stored more texts than the
// limit allows now: the unpinned ones beyond it are not loaded.
TEST_F(ClipboardHistory, RestoreCutsToTheLimit) {
    QVariantList stored;
    for (int n = 0; n < 200; ++n) stored.append(QString("text %1").arg(n));
    store.setValue("clipboardTextHistory", stored);
    // One pin lies near the front and one beyond each of the limits tried, so the second is loaded
    // only because it is pinned.
    store.setValue("clipboardPinned", QStringList{"text 150", "text 3"});
    struct Case {
        qint64 limit;
        size_t unpinned;
    };
    // With a limit of 100, the unpinned ones are text 0 to text 100 without text 3. With 10 they
    // are text 0 to text 10 without text 3, and with 0 just text 0, since one is the least that is
    // kept.
    for (const auto& [limit, unpinned] : {Case{100, 100}, Case{10, 10}, Case{0, 1}}) {
        SCOPED_TRACE(limit);
        settings.set(key::clipboardHistoryLimit, limit);
        makeHistory();
        const auto& entries = history->entries();
        const auto pinned = std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.isPinned; });
        EXPECT_EQ(pinned, 2);
        EXPECT_EQ(entries.size() - size_t(pinned), unpinned);
        // The newest unpinned ones, in stored order, the pins where they stood.
        EXPECT_EQ(entries.front().preview(), "text 0");
        EXPECT_TRUE(previews().contains("text 150"));
    }
    // A long restored text is shown by its head and copied back whole.
    store.setValue("clipboardTextHistory", QVariantList{QString(" \n") + QString(5000, 'w') + "end"});
    makeHistory();
    ASSERT_EQ(history->entries().size(), 1u);
    const ClipboardText& text = *history->entries().front().payload.text();
    // Two characters of white space, 5000 letters and "end" make 5005: the text is held whole, and
    // only its head is cut short.
    EXPECT_EQ(text.size(), 5005);
    EXPECT_EQ(text.head().size(), ClipboardText::headLength);
    EXPECT_TRUE(text.toString().endsWith("end"));
    EXPECT_TRUE(text == ClipboardText(QString(" \n") + QString(5000, 'w') + "end"));
    // The two differ in a single letter close to the end and have the same length, so comparing
    // sizes and beginnings would not tell them apart.
    EXPECT_FALSE(text == ClipboardText(QString(" \n") + QString(5000, 'w') + "End"));
}

TEST_F(ClipboardHistory, StorageWritesAnnounceOnlyThePins) {
    // Collects the key of every settings notice. The copy and the clearing change the stored texts
    // too, yet only the pin may show up here.
    std::vector<std::optional<QString>> keys;
    auto watch = notifications.observe(notice::settingsChanged, [&](const Notification& n) { keys.push_back(n.key); });
    copyText("a");
    history->togglePin(history->entries().front());
    history->clear();
    EXPECT_EQ(keys, (std::vector<std::optional<QString>>{QString("clipboardPinned")}));
    // Clearing spares pinned entries.
    EXPECT_EQ(previews(), QStringList{"a"});

    // A plain string where a list is expected gives an empty history.
    store.setValue("clipboardTextHistory", QString("x"));
    store.setValue("clipboardPinned", QString("x"));
    makeHistory();
    EXPECT_TRUE(history->entries().empty());
}

// One item that is not a text must not cost the user the others, nor
// their pins, when the next copy stores the history again.
TEST_F(ClipboardHistory, AnUnreadableStoredItemLosesOnlyItself) {
    DiagnosticLog::useFile(home.state() + "/test.log");
    // The number here and the boolean among the pins are the items that cannot be used; the texts
    // around them must still load.
    store.setValue("clipboardTextHistory", QVariantList{QString("my saved text 1"), QString("my saved text 2"), 3});
    store.setValue("clipboardPinned", QVariantList{QString("my saved text 1"), true});
    makeHistory();
    ASSERT_EQ(previews(), (QStringList{"my saved text 1", "my saved text 2"}));
    EXPECT_TRUE(history->entries()[0].isPinned);

    // This copy writes the whole list again, which is when texts dropped on loading would be lost
    // for good.
    copyText("new copy");
    EXPECT_EQ(storedTexts(), (QStringList{"new copy", "my saved text 1", "my saved text 2"}));
    // A second restart reads what was just written: the first saved text now stands behind the new
    // copy and must still be pinned.
    makeHistory();
    EXPECT_TRUE(history->entries()[1].isPinned);

    DiagnosticLog::flush();
    QFile log(home.state() + "/test.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains("clipboardTextHistory")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("clipboardPinned")) << lines.toStdString();
}

TEST_F(ClipboardHistory, TogglePinPlacement) {
    // Copied in this order the list reads a, b, c, with the newest first.
    for (const char* t : {"c", "b", "a"}) copyText(t);
    // Pinning moves an entry to the very front: c, a, b after this line, then b, c, a after the
    // next, where index 2 is b.
    history->togglePin(history->entries()[2]);  // c to the front
    history->togglePin(history->entries()[2]);  // b to the front
    EXPECT_EQ(previews(), (QStringList{"b", "c", "a"}));
    history->togglePin(history->entries()[0]);  // b back after the pinned block
    EXPECT_EQ(previews(), (QStringList{"c", "b", "a"}));
    // Taken by value, because the entry is used again after it has been removed from the list.
    const auto gone = history->entries()[1];
    history->remove(gone);
    // Toggling an entry that is no longer in the list must not bring it back.
    history->togglePin(gone);
    EXPECT_EQ(previews(), (QStringList{"c", "a"}));
}

TEST_F(ClipboardHistory, Filtering) {
    auto image = std::make_unique<QMimeData>();
    image->setImageData(picture());
    copy(std::move(image));
    copyText("Profiles of images");
    const QString one = file("my files.txt"), two = file("b.txt");
    auto single = std::make_unique<QMimeData>();
    single->setUrls({QUrl::fromLocalFile(one)});
    copy(std::move(single));
    auto pair = std::make_unique<QMimeData>();
    pair->setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
    copy(std::move(pair));
    // The image was copied first, so it is last at index 3; the pin puts it in front of the rest.
    history->togglePin(history->entries()[3]);  // the image

    auto captions = [&](const QString& q) {
        QStringList list;
        for (const auto& e : history->filtered(q)) list.append(e.preview());
        return list;
    };
    // The search ignores case and the spaces around the query, and keeps the order of the history.
    EXPECT_EQ(captions("  IMAGE "), (QStringList{"Image", "Profiles of images"}));
    // "Profiles" contains "files", so the text matches as well; a match may begin in the middle of
    // a word.
    EXPECT_EQ(captions("files"), (QStringList{"2 files", "my files.txt", "Profiles of images"}));
    EXPECT_EQ(captions(""), (QStringList{"Image", "2 files", "my files.txt", "Profiles of images"}));
}

TEST_F(ClipboardHistory, EnabledSettingStartsAndStopsWatching) {
    EXPECT_TRUE(history->isWatching());
    settings.set(key::clipboardHistoryEnabled, false);
    EXPECT_FALSE(history->isWatching());
    copyText("while off");
    // Switching on again does not fetch what was copied in the meantime.
    settings.set(key::clipboardHistoryEnabled, true);
    tick();
    EXPECT_TRUE(history->entries().empty());

    settings.set(key::clipboardHistoryEnabled, false);
    // A change to another setting must not start the watching while the history is off.
    settings.set(key::clipboardHistoryLimit, 3);
    EXPECT_FALSE(history->isWatching());
    // A reset turns the setting back on, and the history follows it.
    settings.resetAll();
    EXPECT_TRUE(history->isWatching());
    copyText("after reset");
    EXPECT_EQ(previews(), QStringList{"after reset"});
}

TEST_F(ClipboardHistory, SendToShelf) {
    copyText("to the shelf");
    EXPECT_TRUE(history->sendToShelf(history->entries().front()));
    ASSERT_EQ(shelf.items().size(), 1u);
    const ShelfItem& made = shelf.items().front();
    EXPECT_EQ(made.name, "Clipboard Text " + shelf.timestampSuffix() + ".txt");
    // A text has no file of its own, so the shelf gets one made for it, marked as temporary.
    EXPECT_TRUE(made.isTemporary);

    auto image = std::make_unique<QMimeData>();
    image->setImageData(picture());
    copy(std::move(image));
    EXPECT_TRUE(history->sendToShelf(history->entries().front()));
    EXPECT_EQ(QImage(shelf.items().front().path()).size(), QSize(2, 2));

    const QString a = file("a"), b = file("b"), c = file("c");
    // One of the three files is on the shelf beforehand. The text, the image and b make three
    // items, and sending adds only a and c, which gives five.
    ASSERT_TRUE(shelf.add(QUrl::fromLocalFile(b), false));
    auto three = std::make_unique<QMimeData>();
    three->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)});
    copy(std::move(three));
    EXPECT_TRUE(history->sendToShelf(history->entries().front()));
    EXPECT_EQ(shelf.items().size(), 5u);
    // Sending succeeds if at least one file is new to the shelf; now all three are there, so it
    // reports false.
    EXPECT_FALSE(history->sendToShelf(history->entries().front()));
    EXPECT_EQ(history->entries().size(), 3u);
}

TEST_F(ClipboardHistory, PreviewEntries) {
    // Injected entries appear in the order given, here with the first pinned and the second not,
    // and nothing of them reaches the store. An empty list of files is allowed and reads "0
    // files".
    history->injectPreviewEntries({{ClipboardPayload::fromText("x"), QString("App")},
                                   {ClipboardPayload::fromFiles({}), std::nullopt}});
    ASSERT_EQ(history->entries().size(), 2u);
    EXPECT_TRUE(history->entries()[0].isPinned);
    EXPECT_FALSE(history->entries()[1].isPinned);
    EXPECT_EQ(history->entries()[1].preview(), "0 files");
    EXPECT_FALSE(store.contains("clipboardTextHistory"));
}

// Adds encoded pictures to the history fixture, so that tests can compare exact bytes and add up
// what the held images cost.
class ClipboardImages : public ClipboardHistory {
protected:
    static QByteArray png(QColor color, QSize size = {40, 30}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        return pngOf(image);
    }
    // Sets the raw bytes under their type instead of a decoded image, as a program does that
    // offers an encoded picture.
    void copyImage(const QByteArray& bytes, const QString& type = "image/png") {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(type, bytes);
        copy(std::move(mime));
    }
    // Adds up the cost of the image entries; entries without an image count nothing.
    qint64 heldImageBytes() const {
        qint64 held = 0;
        for (const auto& e : history->entries())
            if (const auto* image = e.payload.image()) held += image->cost();
        return held;
    }
};

// Images stay as the owner encoded them, with a thumbnail for the tile; the
// same bytes copied again are the same entry.
TEST_F(ClipboardImages, AreKeptEncodedAndKnownByTheirBytes) {
    const QByteArray big = png(Qt::blue, {1200, 900});
    copyImage(big);
    copyText("between");
    copyImage(big);
    ASSERT_EQ(previews(), (QStringList{"Image", "between"}));
    const ClipboardImage& kept = *history->entries().front().payload.image();
    EXPECT_EQ(kept.encoded, big);
    EXPECT_EQ(kept.size, QSize(1200, 900));
    // 1200 by 900 fitted into 256 keeps its 4:3 shape, hence 256 by 192.
    EXPECT_EQ(kept.thumbnail.size(), QSize(256, 192));
    // Decoded at four bytes a pixel the picture would take 4,320,000 bytes; the encoded bytes and
    // the thumbnail together stay below 1,080,000.
    EXPECT_LT(kept.cost(), qint64(1200) * 900);

    // Copied back as its own bytes, never encoded anew, and sent to the shelf whole.
    history->copyBack(history->entries().front());
    EXPECT_EQ(clipboard.data->formats().mid(0, 1), QStringList{"image/png"});
    // No decoded image is offered, so a program that pastes has to take the PNG bytes as they are.
    EXPECT_FALSE(clipboard.data->hasImage());
    EXPECT_EQ(clipboard.data->data("image/png"), big);
    // The clipboard shares the entry's buffer, so copying back does not double the memory of a
    // large picture.
    EXPECT_TRUE(clipboard.data->data("image/png").isSharedWith(kept.encoded));
    ASSERT_TRUE(history->sendToShelf(history->entries().front()));
    QFile sent(shelf.items().front().path());
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), big);

    // Not an image after all: nothing to show, nothing recorded.
    copyImage("not a picture");
    EXPECT_EQ(history->entries().size(), 2u);
}

// Another type is offered as PNG too, converted on the first paste that asks
// for it and the same bytes after.
TEST_F(ClipboardImages, AnImageOfAnotherTypeIsConvertedToPngOnceWhenAsked) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    copyImage(jpeg, "image/jpeg");
    history->copyBack(history->entries().front());
    const QMimeData& offered = *clipboard.data;
    // The owner's type comes first and the PNG made from it second.
    EXPECT_EQ(offered.formats().mid(0, 2), (QStringList{"image/jpeg", "image/png"}));
    EXPECT_EQ(offered.data("image/jpeg"), jpeg);
    const QByteArray png = offered.data("image/png");
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(64, 48));
    // The variable still holds the first result, so its memory cannot have been reused: the same
    // address means that the second request was answered without another conversion.
    EXPECT_EQ(offered.data("image/png").constData(), png.constData());
}

TEST_F(ClipboardImages, StayWithinTheirBudgetOldestUnpinnedFirst) {
    DiagnosticLog::useFile(home.state() + "/test.log");
    const QList<QByteArray> pictures = {png(Qt::red), png(Qt::green), png(Qt::blue), png(Qt::yellow), png(Qt::cyan)};
    const qint64 each = ClipboardImage::fromEncoded(pictures[0], "image/png")->cost();
    // The budget is three and a half pictures, so three fit and a fourth forces one out. The new
    // history is started only after the assignment has destroyed the fixture's own.
    history = std::make_unique<ClipboardManager>(settings, queue, clipboard, frontmost, shelf, 3 * each + each / 2);
    history->start();

    copyImage(pictures[0]);
    history->togglePin(history->entries().front());
    copyText("a text stays");
    // Red, green and blue fit. Yellow goes over the budget and pushes out green, the oldest
    // unpinned image, and cyan then pushes out blue. Red is older than both but pinned.
    for (int i = 1; i < 5; ++i) copyImage(pictures[i]);
    // The two newest and the pinned red; green and blue went.
    QList<QByteArray> kept;
    for (const auto& e : history->entries())
        if (const auto* image = e.payload.image()) kept.append(image->encoded);
    EXPECT_EQ(kept, (QList<QByteArray>{pictures[4], pictures[3], pictures[0]}));
    // The text is older than the images that went, yet it is left alone: only images are given up
    // for the budget.
    EXPECT_TRUE(previews().contains("a text stays"));
    EXPECT_LE(heldImageBytes(), 3 * each + each / 2);

    // One image larger than the whole budget is not taken at all.
    copyImage(png(Qt::magenta, {400, 400}));
    // Still three images and the text: nothing was pushed out to make room for a picture that
    // could not fit anyway.
    EXPECT_EQ(history->entries().size(), 4u);
    DiagnosticLog::flush();
    QFile log(home.state() + "/test.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("not recorded: an image of"));
}

} // namespace
} // namespace tw::test
