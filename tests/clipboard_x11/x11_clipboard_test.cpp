/*
 * Runs the clipboard history and the active-application lookup against a live X server. The
 * clipboard test starts this same binary as a second X client, which owns or reads the selection
 * while waitFor polls for the outcome here. The frontmost test plays the window manager itself: it
 * sets window properties through raw xcb and compares the name it gets back. Both expect a display
 * without a window manager, since each checks that no application name is known at first.
 */
#include "app/core/settings.h"
#include "platform/bookmarks.h"
#include "platform/clipboard_qt.h"
#include "platform/file_ops.h"
#include "platform/frontmost_app_x11.h"
#include "platform/json_defaults_store.h"
#include "platform/qt_main_queue.h"
#include "platform/thumbnails.h"
#include "shelf/clipboard_manager.h"
#include "shelf/shelf_manager.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>

namespace tw::test {
namespace {

// This test binary run again as another X client.
std::unique_ptr<QProcess> client(const QStringList& arguments) {
    // The arguments pick the child's role, "--copy" with a text or "--paste". EXPECT stands here
    // because gtest's ASSERT needs a function returning void.
    auto process = std::make_unique<QProcess>();
    process->start(QCoreApplication::applicationFilePath(), arguments);
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
}

TEST(X11Clipboard, TextCopiedByAnotherClientIsRecordedAndStored) {
    TempHome home;
    JsonDefaultsStore store(JsonDefaultsStore::standardPath());
    NotificationCenter notifications;
    Settings settings(store, notifications);
    QtMainQueue queue;
    QtClipboard clipboard;
    X11FrontmostApp frontmost;
    LocalFileOps files;
    FileBookmarks bookmarks;
    FreedesktopThumbnails thumbnails(queue);
    ShelfManager shelf(settings, queue, files, bookmarks, thumbnails);
    ClipboardManager history(settings, queue, clipboard, frontmost, shelf);
    history.start();

    const QString text = QStringLiteral("copied elsewhere \u00e9");
    auto owner = client({"--copy", text});
    ASSERT_TRUE(waitFor([&] { return owner->canReadLine(); }, 10));
    ASSERT_TRUE(waitFor([&] { return !history.entries().empty(); }, 10));
    EXPECT_EQ(*history.entries().front().payload.text(), text);
    EXPECT_FALSE(history.entries().front().sourceApp);  // no window manager here

    // The history and the store are still alive, so the text must be on disk without help from a
    // destructor.
    QFile defaults(JsonDefaultsStore::standardPath());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    EXPECT_TRUE(defaults.readAll().contains(text.toUtf8()));

    // Our own write reaches other clients and counts once.
    const qint64 before = clipboard.changeCount();
    history.copyBack(history.entries().front());
    auto mime = std::make_unique<QMimeData>();
    mime->setText("ours");
    clipboard.write(std::move(mime));
    auto reader = client({"--paste"});
    // Our event loop must keep running: it answers the reader's request.
    ASSERT_TRUE(waitFor([&] { return reader->state() == QProcess::NotRunning; }, 10));
    EXPECT_EQ(reader->readAllStandardOutput().trimmed(), "ours");
    // Two writes were made since `before`, by copyBack and by write. A write counted again when
    // its ownership change came back from the server would give more than 2.
    EXPECT_EQ(clipboard.changeCount(), before + 2);

    owner->closeWriteChannel();
    owner->waitForFinished(5000);
}

// Looks up atoms on a connection it borrows, so the connection must outlive it. The 0 passed to
// xcb_intern_atom creates a name nobody has used yet. A failed request gives XCB_ATOM_NONE, and
// the reply is freed because xcb leaves it to the caller.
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

TEST(X11FrontmostApp, NamesTheActiveWindowsApplication) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    RootProperty atoms(c);
    const xcb_atom_t active = atoms.atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t pidAtom = atoms.atom("_NET_WM_PID");

    X11FrontmostApp frontmost;
    EXPECT_FALSE(frontmost.name());

    // The window is never mapped; it only has to exist to carry properties.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const uint32_t pid = uint32_t(QCoreApplication::applicationPid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, active, XCB_ATOM_WINDOW, 32, 1, &window);
    // xcb queues requests on the client side, so without the flush the properties might not have
    // left this process when name() asks.
    xcb_flush(c);
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(frontmost.name(), QString::fromLocal8Bit(comm.readAll()).trimmed());

    // WM_CLASS is two null-terminated strings, instance then class. sizeof counts the last null as
    // well, 15 + 15 = 30 bytes. The class must now win over the process name.
    const char wmClass[] = "tarnwick-probe\0Tarnwick Probe";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    xcb_flush(c);
    EXPECT_EQ(frontmost.name(), QString("Tarnwick Probe"));
    xcb_disconnect(c);
}

} // namespace
} // namespace tw::test
