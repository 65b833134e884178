/*
 * Writes a large clipboard history straight into the JSON settings file, then checks what
 * ClipboardManager makes of it and what it puts back. Both tests follow one path: start() takes up
 * the stored texts and pins, a fake copy goes through the hand-run queue, store.flush() brings the
 * result to disk, and onDisk() parses the file anew. Reading the file and not the store keeps the
 * store's own view of its values out of the comparison.
 */
#include "core/settings.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/json_defaults_store.h"
#include "platform/linux/local_file_ops.h"
#include "platform/manual_main_queue.h"
#include "shelf/clipboard_manager.h"
#include "shelf/shelf_manager.h"
#include "support/fake_clipboard.h"
#include "support/fake_frontmost_app.h"
#include "support/fake_thumbnails.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// A history as large as a busy day leaves it, in the settings file itself.
class StoredHistory : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the store has to take up a file
    // written after its own construction. The number in front keeps texts apart where the letters
    // repeat: 0 and 26 both use 'a'. Entry 20 is pinned and lies beyond the limit of 10, so only
    // its pin can bring it back.
    StoredHistory() {
        QStringList texts;
        for (int n = 0; n < 30; ++n) texts.append(QString("copy %1 ").arg(n) + QString(40000, QChar('a' + n % 26)));
        texts[2] = "two\nlines";
        texts[5] = QString::fromUtf8("caf\xc3\xa9 ") + QString(3000, QChar(0x00e9));
        texts[7] = "   ";
        QJsonObject object{{"clipboardTextHistory", QJsonArray::fromStringList(texts)},
                           {"clipboardPinned", QJsonArray{texts[20]}},
                           {"clipboardHistoryLimit", 10}};
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
        written = texts;
    }
    QStringList onDisk() const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList texts;
        for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).object()["clipboardTextHistory"].toArray())
            texts.append(v.toString());
        return texts;
    }

    // Members are built in this order: home has to exist before path is looked up, and path and
    // queue before the store that takes them.
    TempHome home;
    QString path = JsonDefaultsStore::standardPath();
    QStringList written;
    ManualMainQueue queue;
    JsonDefaultsStore store{path, &queue};
    NotificationCenter notifications;
    Settings settings{store, notifications};
    FakeClipboard clipboard;
    FakeFrontmostApp frontmost;
    LocalFileOps files;
    FileBookmarks bookmarks;
    FakeThumbnails thumbnails;
    ShelfManager shelf{settings, queue, files, bookmarks, thumbnails};
};

} // namespace

TEST_F(StoredHistory, IsRestoredFromTheFilesBytesAndWrittenBackWhole) {
    const auto stored = store.texts("clipboardTextHistory");
    // A precondition: the first text, 40007 characters long, must still be held raw, or the checks
    // below would say nothing about that way of reading.
    ASSERT_TRUE(stored && stored->texts.front().isRaw()) << "read whole: nothing here is tested";
    ClipboardManager history(settings, queue, clipboard, frontmost, shelf);
    history.start();
    // The newest ten within the limit, and the pin beyond it.
    const auto& entries = history.entries();
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries[2].preview(), "two lines");
    const ClipboardText& accented = *entries[5].payload.text();
    // The size counts UTF-16 units, not bytes: 5 for the word and its space plus 3000 accents is
    // 3005, while the UTF-8 in the file takes 6 + 6000 = 6006 bytes.
    EXPECT_EQ(accented.size(), written[5].size());
    EXPECT_EQ(accented.head(), written[5].left(ClipboardText::headLength));
    EXPECT_FALSE(accented.isBlank());
    EXPECT_TRUE(entries[7].payload.text()->isBlank());
    EXPECT_TRUE(entries[10].isPinned);
    EXPECT_EQ(entries[10].payload.text()->toString(), written[20]);
    EXPECT_TRUE(*entries[0].payload.text() == ClipboardText(written[0]));

    clipboard.copyText("a new copy");
    queue.runPending();
    ASSERT_TRUE(store.flush());
    QStringList expected{"a new copy"};
    // The limit counts unpinned entries: the new copy and texts 0 to 8 make ten, text 9 drops out,
    // and the pin stays as an eleventh.
    expected += written.mid(0, 9);
    expected.append(written[20]);
    EXPECT_EQ(onDisk(), expected);
}

// Another program's edit of the stored history or its pins while the app
// runs is read as a start reads it, at the next copy: it is not overwritten
// by the history the app held before it.
TEST_F(StoredHistory, AnOutsideEditIsTakenAtTheNextCopy) {
    // In the first two cases the pinned text is not in the outside history, and such a pin adds no
    // entry of its own.
    const struct Case {
        const char* name;
        QStringList history;
        QStringList pinned;
        QStringList expected;
        bool lastPinned = false;
    } cases[] = {
        {"an entry removed", written.mid(1, 5), {written[20]}, QStringList{"a new copy"} + written.mid(1, 5)},
        {"an entry added", QStringList{"added"} + written.mid(0, 3), {written[20]},
         QStringList{"a new copy", "added"} + written.mid(0, 3)},
        {"a pin added", written.mid(0, 3) + QStringList{"pinned outside"}, {"pinned outside"},
         QStringList{"a new copy"} + written.mid(0, 3) + QStringList{"pinned outside"}, true},
        {"emptied", {}, {}, {"a new copy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case leaves its own result in the file, so the full history and its pin are put
        // back first.
        JsonDefaultsStore setup(path);
        setup.setValue("clipboardTextHistory", written);
        setup.setValue("clipboardPinned", QStringList{written[20]});
        ClipboardManager history(settings, queue, clipboard, frontmost, shelf);
        history.start();

        // Plays the other program: it writes after start() and before the copy, when the manager's
        // list is already outdated.
        JsonDefaultsStore other(path);
        other.setValue("clipboardTextHistory", c.history);
        other.setValue("clipboardPinned", c.pinned);
        clipboard.copyText("a new copy");
        queue.runPending();
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(onDisk(), c.expected);
        std::vector<QString> shown;
        for (const ClipboardEntry& e : history.entries()) shown.push_back(e.payload.text()->toString());
        EXPECT_EQ(QStringList(shown.begin(), shown.end()), c.expected);
        EXPECT_EQ(history.entries().back().isPinned, c.lastPinned);
    }
    // Without one, what the app holds is written.
    ClipboardManager history(settings, queue, clipboard, frontmost, shelf);
    // The last case left "a new copy" as the whole history. Each copy gets its own turn of the
    // queue, and the second must find the first still held.
    history.start();
    clipboard.copyText("one more");
    queue.runPending();
    clipboard.copyText("and another");
    queue.runPending();
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(onDisk().mid(0, 3), (QStringList{"and another", "one more", "a new copy"}));
}

} // namespace tw::test
