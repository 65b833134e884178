#include "core/settings.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/freedesktop_thumbnails.h"
#include "platform/linux/json_defaults_store.h"
#include "platform/linux/local_file_ops.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_frontmost_app.h"
#include "shelf/clipboard_manager.h"
#include "shelf/shelf_manager.h"
#include "support/child_services.h"
#include "support/fixture_files.h"
#include "support/temp_home.h"
#include "support/file_manager_window.h"
#include "support/x11_input.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <xcb/xcb.h>

namespace tw::test {
namespace {

// This test binary run again as another X client.
std::unique_ptr<QProcess> client(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->start(QCoreApplication::applicationFilePath(), arguments);
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
}

// xclip owning the clipboard with `data` until another owner takes it over
// (the process ends with the test otherwise).
std::unique_ptr<QProcess> xclip(const QByteArray& data, const QString& type = {}) {
    auto process = std::make_unique<QProcess>();
    QStringList arguments{"-selection", "clipboard", "-quiet", "-i"};
    if (!type.isEmpty()) arguments << "-t" << type;
    process->start("xclip", arguments);
    EXPECT_TRUE(process->waitForStarted(5000));
    process->write(data);
    process->closeWriteChannel();
    return process;
}

// What the clipboard holds, as another client reads it.
QByteArray pasted() {
    QProcess reader;
    reader.start("xclip", {"-selection", "clipboard", "-o"});
    // Our own event loop must run: it may be the owner that answers.
    EXPECT_TRUE(waitFor([&] { return reader.state() == QProcess::NotRunning; }, 15));
    return reader.readAllStandardOutput();
}

// An owner that answers TARGETS and never sends the data.
class HungOwner {
public:
    HungOwner() {
        process_.start(HUNG_CLIPBOARD_OWNER, QStringList());
        EXPECT_TRUE(waitFor([&] { return said("ready"); }, 15));
    }
    ~HungOwner() {
        process_.closeWriteChannel();
        process_.waitForFinished(5000);
    }
    bool said(const QByteArray& line) {
        output_ += process_.readAllStandardOutput();
        return output_.split('\n').contains(line);
    }

private:
    QProcess process_;
    QByteArray output_;
};

// A reader of this test's display, with what it has offered so far.
struct Reader {
    explicit Reader(X11Clipboard::Options options = {}) : clipboard(queue, {}, options) {
        clipboard.watch({"x-kde-passwordManagerHint"}, [this](const ClipboardOffer& offer) { got.push_back(offer); });
    }
    bool arrived(size_t count) {
        return waitFor([&] { return got.size() >= count; }, 20);
    }
    // What is offered next once xclip has copied `data`: none when nothing
    // comes, or more than one offer.
    std::optional<ClipboardOffer> nextOnCopying(const QByteArray& data, const QString& type = {}) {
        const size_t seen = got.size();
        auto owner = xclip(data, type);
        if (!arrived(seen + 1) || got.size() != seen + 1) return std::nullopt;
        return got.back();
    }
    QtMainQueue queue;
    X11Clipboard clipboard;
    std::vector<ClipboardOffer> got;
};

// Noise does not compress: a PNG of about three bytes a pixel.
QByteArray noisePng(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) line[x] = random() | 0xff000000u;
    }
    return pngOf(image);
}

// A text far larger than one X request comes in INCR steps, and arrives
// whole; our own copies reach other clients and are offered like theirs, a
// copy-back is not offered.
TEST(X11ClipboardReader, LargeOffersArriveWholeAndOnlyCopyBacksAreNotOffered) {
    Reader offers;
    X11Clipboard& clipboard = offers.clipboard;
    ASSERT_TRUE(clipboard.isAvailable());

    QByteArray large;
    for (int i = 0; large.size() < (6 << 20); ++i) large += "line " + QByteArray::number(i) + " \xc3\xa9\n";
    const auto offer = offers.nextOnCopying(large);
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->failure.isEmpty()) << offer->failure.toStdString();
    EXPECT_TRUE(offer->formats.contains("UTF8_STRING"));
    ASSERT_TRUE(offer->text);
    EXPECT_EQ(offer->text->size(), QString::fromUtf8(large).size());
    EXPECT_TRUE(*offer->text == QString::fromUtf8(large));
    EXPECT_FALSE(offer->image);

    auto back = std::make_unique<QMimeData>();
    back->setText("copied back");
    clipboard.write(std::move(back), Clipboard::Write::copyBack);
    EXPECT_EQ(pasted(), "copied back");
    const size_t before = offers.got.size();
    auto mime = std::make_unique<QMimeData>();
    mime->setText("ours");
    clipboard.write(std::move(mime), Clipboard::Write::copy);
    ASSERT_TRUE(offers.arrived(before + 1));
    ASSERT_EQ(offers.got.size(), before + 1);
    EXPECT_EQ(offers.got.back().text, QString("ours"));
    EXPECT_EQ(pasted(), "ours");
    // Offers come in order: the next one after ours is the next copy.
    EXPECT_EQ(offers.nextOnCopying("after ours").value_or(ClipboardOffer{}).text, QString("after ours"));
}

// While an owner keeps us waiting the main thread goes on, and a new owner
// is read at once; the hung read is dropped, not reported.
TEST(X11ClipboardReader, AHungOwnerHoldsUpNothingAndANewOwnerIsReadAtOnce) {
    Reader offers({.readTimeout = 60});
    const qint64 before = offers.clipboard.changeCount();
    HungOwner hung;
    ASSERT_TRUE(waitFor([&] { return hung.said("asked for UTF8_STRING"); }, 20));
    // The read is under way and the main queue still runs.
    bool ran = false;
    offers.queue.post([&] { ran = true; });
    ASSERT_TRUE(waitFor([&] { return ran; }, 20));
    EXPECT_GT(offers.clipboard.changeCount(), before);
    EXPECT_TRUE(offers.got.empty());

    EXPECT_EQ(offers.nextOnCopying("taken over").value_or(ClipboardOffer{}).text, QString("taken over"));
}

TEST(X11ClipboardReader, AnOwnerThatNeverSendsGivesAnOfferThatSaysSo) {
    Reader offers({.readTimeout = 0.5});
    HungOwner hung;
    ASSERT_TRUE(offers.arrived(1));
    const ClipboardOffer& offer = offers.got.front();
    EXPECT_EQ(offer.failure, "the owner did not send \"UTF8_STRING\" within 0.5 s");
    EXPECT_FALSE(offer.text);
    EXPECT_TRUE(offer.formats.isEmpty());
}

// Lists of files as file managers write them: either list, CRLF or LF,
// ended by a NUL (PCManFM), after a first line "copy" or "cut".
struct FileListCase {
    const char* name;
    QString type;
    QByteArray list;
    QStringList paths;
};
void PrintTo(const FileListCase& c, std::ostream* os) { *os << c.name; }

class X11ClipboardFileLists : public ::testing::TestWithParam<FileListCase> {};

TEST_P(X11ClipboardFileLists, AreReadAsTheFilesTheyName) {
    const FileListCase& c = GetParam();
    Reader offers;
    const auto offer = offers.nextOnCopying(c.list, c.type);
    ASSERT_TRUE(offer);
    QStringList paths;
    for (const QUrl& url : offer->urls) paths.append(url.toLocalFile());
    EXPECT_EQ(paths, c.paths);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, X11ClipboardFileLists,
    ::testing::Values(
        FileListCase{"UriListCrLf", "text/uri-list", "file:///srv/a/one.txt\r\nfile:///srv/a/two%20words.txt\r\n",
                     {"/srv/a/one.txt", "/srv/a/two words.txt"}},
        FileListCase{"UriListEndedByNul", "text/uri-list", QByteArray("file:///srv/a/one.txt\n\0", 23),
                     {"/srv/a/one.txt"}},
        FileListCase{"UriListWithComment", "text/uri-list", "# from a file manager\nfile:///srv/a/one.txt",
                     {"/srv/a/one.txt"}},
        FileListCase{"GnomeCopy", "x-special/gnome-copied-files", "copy\nfile:///srv/a/one.txt", {"/srv/a/one.txt"}},
        FileListCase{"GnomeCutEndedByNul", "x-special/gnome-copied-files",
                     QByteArray("cut\nfile:///srv/a/one.txt\nfile:///srv/a/two.txt\0", 50),
                     {"/srv/a/one.txt", "/srv/a/two.txt"}},
        FileListCase{"GnomeWithoutItsVerb", "x-special/gnome-copied-files", "file:///srv/a/one.txt", {}}),
    [](const auto& each) { return std::string(each.param.name); });

// The history over the real clipboard, in a temporary home.
struct HistoryOverX11 {
    HistoryOverX11() { history.start(); }
    TempHome home;
    JsonDefaultsStore store{JsonDefaultsStore::standardPath()};
    NotificationCenter notifications;
    Settings settings{store, notifications};
    QtMainQueue queue;
    X11Clipboard clipboard{queue};
    X11FrontmostApp frontmost{queue};
    LocalFileOps files;
    FileBookmarks bookmarks;
    FreedesktopThumbnails thumbnails{queue};
    ShelfManager shelf{settings, queue, files, bookmarks, thumbnails};
    ClipboardManager history{settings, queue, clipboard, frontmost, shelf};
};

// PCManFM's Ctrl+C: the history holds the files, named as they are, and a
// copy-back hands exactly those files to the next paste.
TEST(X11Clipboard, AFileManagersCopyIsRecordedAsItsFilesAndCopiedBackClean) {
    if (FileManagerWindow::program().isEmpty()) GTEST_SKIP() << "PCManFM is not installed (scripts/install-deps.sh test)";
    HistoryOverX11 s;
    ClipboardManager& history = s.history;
    const QString folder = s.home.path() + "/Copies";
    QDir().mkpath(folder);
    for (const char* name : {"one.txt", "two words.txt"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    X11TestClient x;
    FileManagerWindow manager;
    const QRect window = manager.open(folder, x);
    ASSERT_FALSE(window.isEmpty());
    // Keys go where the pointer is (no window manager): all, then copy.
    constexpr unsigned letterA = 0x61, letterC = 0x63, controlKey = 0xffe3;
    x.moveTo(window.center());
    const QList<QUrl> expected{QUrl::fromLocalFile(folder + "/one.txt"), QUrl::fromLocalFile(folder + "/two words.txt")};
    const bool recorded = waitFor(
        [&] {
            if (history.entries().empty()) {
                x.typeKey(letterA, controlKey);
                x.typeKey(letterC, controlKey);
            }
            return !history.entries().empty();
        },
        20);
    ASSERT_TRUE(recorded);
    ASSERT_TRUE(history.entries().front().payload.files());
    EXPECT_EQ(*history.entries().front().payload.files(), expected);
    EXPECT_EQ(history.entries().front().preview(), "2 files");

    // A round of keys typed again may have been a copy of its own, later than
    // anything Qt has heard: the server refuses an owner older than the last.
    // A click on the notch is newer than both; here Qt catches up instead.
    ASSERT_TRUE(waitFor([&] { return history.copyBack(history.entries().front()); }, 15));
    QProcess reader;
    reader.start("xclip", {"-selection", "clipboard", "-o", "-t", "text/uri-list"});
    ASSERT_TRUE(waitFor([&] { return reader.state() == QProcess::NotRunning; }, 15));
    EXPECT_EQ(urlsFromUriList(reader.readAllStandardOutput()), expected);
}

// Files copied back from the history paste with each file manager's own
// Ctrl+V: GTK's read GNOME's list, Caja only MATE's, and both take them as a copy.
class X11FileManagerPaste : public ::testing::TestWithParam<FileManagerKind> {};

TEST_P(X11FileManagerPaste, FilesCopiedBackPasteAsACopy) {
    const FileManagerKind& kind = GetParam();
    if (FileManagerWindow::program(kind).isEmpty())
        GTEST_SKIP() << kind.name << " is not installed (scripts/install-deps.sh test)";
    HistoryOverX11 s;
    const QString from = s.home.path() + "/From", into = s.home.path() + "/Into";
    QDir().mkpath(from);
    QDir().mkpath(into);
    QFile source(from + "/two words.txt");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("pasted");
    source.close();
    auto copied = xclip(QUrl::fromLocalFile(source.fileName()).toEncoded() + "\n", "text/uri-list");
    ASSERT_TRUE(waitFor([&] { return !s.history.entries().empty(); }, 20));
    ASSERT_TRUE(s.history.entries().front().payload.files());

    X11TestClient x;
    FileManagerWindow manager(kind);
    const QRect window = manager.open(into, x);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(waitFor([&] { return s.history.copyBack(s.history.entries().front()); }, 15));
    // Keys go where the pointer is (no window manager): the folder view.
    constexpr unsigned letterV = 0x76, controlKey = 0xffe3;
    x.moveTo(window.topLeft() + QPoint(window.width() * 2 / 3, window.height() * 2 / 3));
    const QString pasted = into + "/two words.txt";
    // Again each second until the window takes keys; a second paste only
    // adds a copy beside the first.
    QElapsedTimer sinceKeys;
    const bool arrived = waitFor(
        [&] {
            if (QFile::exists(pasted)) return true;
            if (!sinceKeys.isValid() || sinceKeys.hasExpired(1000)) {
                x.typeKey(letterV, controlKey);
                sinceKeys.start();
            }
            return false;
        },
        20);
    EXPECT_TRUE(arrived) << kind.name << " pasted nothing";
    EXPECT_TRUE(QFile::exists(source.fileName())) << "a copy, never a move";
}

INSTANTIATE_TEST_SUITE_P(FileManagers, X11FileManagerPaste, ::testing::Values(pcmanfm, thunar, caja),
                         [](const auto& each) { return std::string(each.param.name); });

TEST(X11Clipboard, CopiesOfOtherClientsAreRecordedAndStored) {
    HistoryOverX11 s;
    ClipboardManager& history = s.history;
    X11Clipboard& clipboard = s.clipboard;
    const TempHome& home = s.home;

    const QString text = QStringLiteral("copied elsewhere \u00e9");
    auto owner = client({"--copy", text});
    ASSERT_TRUE(waitFor([&] { return owner->canReadLine(); }, 10));
    ASSERT_TRUE(waitFor([&] { return !history.entries().empty(); }, 10));
    EXPECT_EQ(history.entries().front().payload.text()->toString(), text);
    EXPECT_FALSE(history.entries().front().sourceApp);  // no window manager here

    QFile defaults(JsonDefaultsStore::standardPath());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    EXPECT_TRUE(defaults.readAll().contains(text.toUtf8()));

    // An image is kept as the owner's bytes, with a thumbnail to show.
    const QByteArray png = noisePng({700, 500});
    auto imageOwner = xclip(png, "image/png");
    ASSERT_TRUE(waitFor([&] { return history.entries().front().payload.image(); }, 20));
    const ClipboardImage& image = *history.entries().front().payload.image();
    EXPECT_EQ(image.encoded, png);
    EXPECT_EQ(image.size, QSize(700, 500));
    EXPECT_EQ(image.thumbnail.width(), ClipboardImage::thumbnailPixels);

    // The shelf's Copy of a file is recorded like any other copy.
    const QString shelved = home.path() + "/Shelved.txt";
    QFile shelvedFile(shelved);
    ASSERT_TRUE(shelvedFile.open(QIODevice::WriteOnly));
    shelvedFile.close();
    auto copied = std::make_unique<QMimeData>();
    copied->setUrls({QUrl::fromLocalFile(shelved)});
    clipboard.write(std::move(copied), Clipboard::Write::copy);
    ASSERT_TRUE(waitFor([&] { return history.entries().size() == 3; }, 20));
    ASSERT_TRUE(history.entries().front().payload.files());
    EXPECT_EQ(*history.entries().front().payload.files(), QList<QUrl>{QUrl::fromLocalFile(shelved)});

    // Copied back, it reaches other clients and is not recorded again.
    history.copyBack(history.entries()[2]);
    EXPECT_EQ(QString::fromUtf8(pasted()), text);
    auto next = xclip("next");
    ASSERT_TRUE(waitFor([&] { return history.entries().size() == 4; }, 20));
    EXPECT_EQ(history.entries().front().preview(), "next");
    EXPECT_TRUE(history.entries()[1].payload.files());

    owner->closeWriteChannel();
    owner->waitForFinished(5000);
}

// An image copied back is pasted as the bytes it was copied with, each
// time, never encoded anew.
TEST(X11Clipboard, AnImageCopiedBackPastesItsOwnBytes) {
    HistoryOverX11 s;
    const QByteArray png = noisePng({900, 700});
    auto owner = xclip(png, "image/png");
    ASSERT_TRUE(waitFor([&] { return !s.history.entries().empty() && s.history.entries().front().payload.image(); }, 20));
    ASSERT_TRUE(waitFor([&] { return s.history.copyBack(s.history.entries().front()); }, 15));
    for (int paste = 0; paste < 3; ++paste) {
        SCOPED_TRACE(paste);
        QProcess reader;
        reader.start("xclip", {"-selection", "clipboard", "-o", "-t", "image/png"});
        ASSERT_TRUE(waitFor([&] { return reader.state() == QProcess::NotRunning; }, 15));
        EXPECT_TRUE(reader.readAllStandardOutput() == png);
    }
}

class RootProperty {
public:
    explicit RootProperty(xcb_connection_t* c) : c_(c) {}
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

private:
    xcb_connection_t* c_;
};

// A flush only sends: a round trip makes sure the server has applied our
// changes before another connection reads them.
void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

TEST(X11FrontmostApp, NamesTheActiveWindowsApplication) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    RootProperty atoms(c);
    const xcb_atom_t active = atoms.atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t pidAtom = atoms.atom("_NET_WM_PID");

    QtMainQueue queue;
    X11FrontmostApp frontmost{queue};
    EXPECT_FALSE(frontmost.name());

    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const uint32_t pid = uint32_t(QCoreApplication::applicationPid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, active, XCB_ATOM_WINDOW, 32, 1, &window);
    sync(c);
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(frontmost.name(), QString::fromLocal8Bit(comm.readAll()).trimmed());

    const char wmClass[] = "tarnwick-probe\0Tarnwick Probe";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    sync(c);
    EXPECT_EQ(frontmost.name(), QString("Tarnwick Probe"));
    xcb_disconnect(c);
}

} // namespace
} // namespace tw::test
