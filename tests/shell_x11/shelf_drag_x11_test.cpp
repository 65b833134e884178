#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/local_file_ops.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/qt_screens.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_drag_probe.h"
#include "platform/x11/x11_pointer_events.h"
#include "presented_frame.h"
#include "shelf/clipboard_snapshot.h"
#include "shell/mouse_tracker.h"
#include "shell/notch_window_manager.h"
#include "shell/x11_notch_panel.h"
#include "support/child_services.h"
#include "support/fake_clipboard.h"
#include "support/fake_file_previewer.h"
#include "support/fake_thumbnails.h"
#include "support/fake_workspace.h"
#include "support/file_manager_window.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"
#include "support/x11_input.h"
#include "views/notch_content_widget.h"
#include "views/open/open_notch_view.h"
#include "views/shelf/shelf_pane.h"

#include <QChildEvent>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tw;

namespace {

const QRect panelFrame(595, 0, 730, 236);
const QRect targetFrame(200, 420, 360, 240);

// The notch windows with the shelf pane on their shelf tab, and another
// application's window that takes dropped files.
class ShelfDragX11Test : public ::testing::Test {
protected:
    ShelfDragX11Test() {
        settings.set(key::idleWidgetsEnabled, false);
        shelf.start();
        manager.start();
        test::waitFor([&] { return !manager.viewModels().empty(); }, 5);
    }
    ~ShelfDragX11Test() override {
        if (target.state() != QProcess::NotRunning) {
            target.kill();
            target.waitForFinished(5000);
        }
    }

    NotchViewModel& vm() { return *manager.viewModels().at(0); }
    NotchContentWidget* content() {
        auto& panel = dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel());
        return panel.findChild<NotchContentWidget*>();
    }
    // The presented frame of the node tagged `tag`, on the screen.
    QRect screenFrameOf(const QString& tag) {
        return test::presentedFrame(content()->host(), tag).translated(panelFrame.topLeft());
    }
    bool startTarget() {
        QObject::connect(&target, &QProcess::readyReadStandardOutput, [this] {
            output += target.readAllStandardOutput();
            if (output.contains("enter\n")) entered = true;
        });
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.start(DROP_TARGET, {QString::number(targetFrame.x()), QString::number(targetFrame.y()),
                                   QString::number(targetFrame.width()), QString::number(targetFrame.height())});
        return test::waitFor([&] { return output.contains("ready\n"); }, 10);
    }
    // Opens the notch on the shelf tab and waits for the tile to settle.
    QRect openShelfTile(const QString& tag) {
        x.moveTo({960, 10});
        test::waitFor([&] { return vm().notchState() == NotchState::open; }, 5);
        vm().setCurrentTab(NotchTab::shelf);
        test::waitFor([&] { return !content()->host().isAnimating() && !screenFrameOf(tag).isEmpty(); }, 5);
        return screenFrameOf(tag);
    }

    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    QtMainQueue queue;
    LocalFileOps files;
    FileBookmarks bookmarks;
    test::FakeThumbnails thumbnails;
    ShelfManager shelf{settings, queue, files, bookmarks, thumbnails};
    test::FakeWorkspace workspace;
    test::FakeFilePreviewer previewer;
    test::FakeClipboard clipboard;
    // The app's own, made at its start as here: before any drag.
    X11Clipboard systemClipboard{queue};
    ShelfPane pane{{shelf, settings, queue, workspace, previewer, [this]() -> Clipboard& { return clipboard; }, {},
                    [] { return Qt::KeyboardModifiers(); }}};
    QtScreens screens;
    X11PointerEvents pointer{queue};
    X11DragProbe drag{queue};
    MouseTracker tracker{pointer, drag, settings, queue};
    X11NotchPanelFactory panels{settings, queue, [this](NotchViewModel& viewModel) -> QWidget* {
                                    auto* widget = new NotchContentWidget(viewModel, settings, queue);
                                    widget->follow(&shelf);
                                    OpenNotchParts parts;
                                    parts.pages[NotchTab::shelf] = [this](ui::BuildContext& c, const NotchEnvironment& env) {
                                        return pane.view(c, env.viewModel);
                                    };
                                    widget->setOpenContent(OpenNotchView::builder(parts));
                                    return widget;
                                }};
    NotchWindowManager manager{{settings, notifications, queue, screens, tracker, panels,
                                [this](const ScreenInfo* screen) {
                                    return std::make_unique<NotchViewModel>(
                                        screen, NotchViewModel::Dependencies{settings, queue, notifications, screens});
                                },
                                [](const ClipboardSnapshot&) { return false; }}};
    test::X11TestClient x;
    QProcess target;
    QByteArray output;
    std::atomic<bool> entered{false};
};

// Presses at `from`, moves in steps to `to` and lets go once the target
// has taken the drag (or a deadline passed), on a thread of its own: the
// drag runs its own event loop on the main thread meanwhile.
std::thread dragWithXTest(QPoint from, QPoint to, std::atomic<bool>& entered) {
    return std::thread([from, to, &entered] {
        test::X11TestClient input;
        input.moveTo(from);
        input.press(1);
        const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(15)); };
        for (int i = 1; i <= 40; ++i) {
            input.moveTo(from + (to - from) * i / 40);
            pause();
        }
        // Position messages go on while the pointer moves over the target.
        for (int i = 0; i < 400 && !entered; ++i) {
            input.moveTo(to + QPoint(i % 2, 0));
            pause();
        }
        input.moveTo(to);
        pause();
        input.release(1);
    });
}

// Sets `accepted` once a drag this process starts is taken by its target:
// the drag's own signal, seen from inside the drag's event loop.
class DragAcceptance : public QObject {
public:
    explicit DragAcceptance(std::atomic<bool>& accepted) : accepted_(accepted) { qApp->installEventFilter(this); }
    ~DragAcceptance() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ChildAdded) return QObject::eventFilter(watched, event);
        // Told while the child is still being made: looked at once it is.
        QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
        QMetaObject::invokeMethod(
            this,
            [this, child] {
                if (auto* drag = qobject_cast<QDrag*>(child.data()))
                    connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
                        if (action != Qt::IgnoreAction) accepted_ = true;
                    });
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::atomic<bool>& accepted_;
};

// A file of the user's, put on the shelf.
QString shelvedReport(const QString& home, ShelfManager& shelf) {
    const QString path = home + "/Reports/Q3 summary.pdf";
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4");
    file.close();
    EXPECT_TRUE(shelf.add(QUrl::fromLocalFile(path), false));
    return path;
}

TEST_F(ShelfDragX11Test, DraggingATileOntoAnotherApplicationDropsItsFileUri) {
    const QString path = shelvedReport(home.path(), shelf);
    ASSERT_EQ(shelf.items().size(), 1u);
    const QString tag = "shelf.tile." + shelf.items().front().id.toString(QUuid::WithoutBraces);
    ASSERT_TRUE(startTarget());

    const QRect tile = openShelfTile(tag);
    ASSERT_FALSE(tile.isEmpty());
    ASSERT_TRUE(panelFrame.contains(tile.center()));
    std::thread input = dragWithXTest(tile.center(), targetFrame.center(), entered);
    const QByteArray expected = "drop " + QUrl::fromLocalFile(path).toEncoded() + "\n";
    const bool dropped = test::waitFor([&] { return output.contains(expected); }, 20);
    input.join();
    EXPECT_TRUE(entered);
    EXPECT_TRUE(dropped) << output.toStdString();
    // The drag pinned the notch and let go half a second after it began.
    EXPECT_TRUE(test::waitFor([&] { return !vm().pinnedOpen(); }, 5));
    EXPECT_EQ(shelf.items().size(), 1u); // "copyOnDrag" is on by default
}

// A file manager takes a move whenever the drag offers one; the user's file
// must stay in its folder and on the shelf, and a copy land in the folder.
class ShelfDragIntoFileManager : public ShelfDragX11Test, public ::testing::WithParamInterface<test::FileManagerKind> {};

TEST_P(ShelfDragIntoFileManager, TheFileIsCopiedNotMoved) {
    const test::FileManagerKind& kind = GetParam();
    if (test::FileManagerWindow::program(kind).isEmpty())
        GTEST_SKIP() << kind.name << " is not installed (scripts/install-deps.sh test)";
    const QString path = shelvedReport(home.path(), shelf);
    ASSERT_EQ(shelf.items().size(), 1u);
    const QString folder = home.path() + "/Target";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString tag = "shelf.tile." + shelf.items().front().id.toString(QUuid::WithoutBraces);

    test::FileManagerWindow fileManager(kind);
    const QRect manager = fileManager.open(folder, x);
    ASSERT_FALSE(manager.isEmpty());
    // Its folder view: right of the side pane, below the tool and path bars.
    const QPoint into = manager.topLeft() + QPoint(manager.width() * 2 / 3, manager.height() * 2 / 3);
    ASSERT_FALSE(panelFrame.contains(into));

    // Let go once the manager has taken the drag. A manager still making its
    // folder view ready (Nautilus under load) takes none; a drag it did not
    // take drops nothing, so it is made again.
    std::atomic<bool> accepted{false};
    DragAcceptance acceptance(accepted);
    for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
        const QRect tile = openShelfTile(tag);
        ASSERT_FALSE(tile.isEmpty());
        std::atomic<bool> released{false};
        std::thread input([&, from = tile.center()] {
            dragWithXTest(from, into, accepted).join();
            released = true;
        });
        test::waitFor([&] { return released.load(); }, 30);
        input.join();
    }
    const QString copied = folder + "/Q3 summary.pdf";
    const bool arrived = test::waitFor([&] { return QFile::exists(copied); }, 20);
    EXPECT_TRUE(accepted) << "the file manager never took the drag";
    EXPECT_TRUE(arrived) << "nothing was dropped into " << folder.toStdString();
    EXPECT_TRUE(QFile::exists(path)) << "the file left its folder";
    ASSERT_EQ(shelf.items().size(), 1u);
    EXPECT_EQ(shelf.items().front().path(), path);

    // PCManFM asked for the drag's data with a time far ahead of the
    // server's; another program copies, and the history's copy-back still
    // takes the clipboard.
    // Qt takes the clipboard at the last server time its own connection saw,
    // so the copy-back waits for that connection to see the other owner too
    // (a user's click would be seen after it), not only the history's reader.
    QSignalSpy qtSaw(QGuiApplication::clipboard(), &QClipboard::changed);
    QProcess other;
    other.start("xclip", {"-selection", "clipboard", "-quiet", "-i"});
    other.write("elsewhere");
    other.closeWriteChannel();
    ASSERT_TRUE(test::waitFor([&] { return systemClipboard.changeCount() > 0 && qtSaw.count() > 0; }, 10));
    auto data = std::make_unique<QMimeData>();
    data->setText("copied back after a drag");
    EXPECT_TRUE(systemClipboard.write(std::move(data), Clipboard::Write::copyBack));
    QProcess reader;
    reader.start("xclip", {"-selection", "clipboard", "-o"});
    ASSERT_TRUE(test::waitFor([&] { return reader.state() == QProcess::NotRunning; }, 15));
    EXPECT_EQ(reader.readAllStandardOutput(), "copied back after a drag");
    other.kill();
    other.waitForFinished(2000);
}

INSTANTIATE_TEST_SUITE_P(FileManagers, ShelfDragIntoFileManager,
                         ::testing::Values(test::pcmanfm, test::nautilus, test::thunar, test::caja),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_F(ShelfDragX11Test, AMadeFileMovedOutIsStillThereWhenTheTargetReadsTheDrop) {
    settings.set(key::copyOnDrag, false);
    settings.set(key::autoRemoveShelfItems, true);
    ClipboardSnapshot drop;
    drop.text = QStringLiteral("meeting notes");
    ASSERT_TRUE(shelf.addContents(drop));
    const QString path = shelf.items().front().path();
    const QString tag = "shelf.tile." + shelf.items().front().id.toString(QUuid::WithoutBraces);
    ASSERT_TRUE(startTarget());

    const QRect tile = openShelfTile(tag);
    ASSERT_FALSE(tile.isEmpty());
    // The drag runs its own event loop: look while it runs.
    bool keptAfterRemoval = false;
    QObject watching;
    QObject::connect(&shelf, &ShelfManager::changed, &watching, [&] {
        if (shelf.items().empty()) keptAfterRemoval = QFile::exists(path);
    });
    std::thread input = dragWithXTest(tile.center(), targetFrame.center(), entered);
    const bool read = test::waitFor([&] { return output.contains("read meeting notes"); }, 20);
    input.join();
    EXPECT_TRUE(read) << output.toStdString();
    // The item left half a second after the drag began, the drag went on.
    EXPECT_TRUE(shelf.items().empty());
    EXPECT_TRUE(keptAfterRemoval);
    // Deleted once the target has finished with the drop (Qt then lets go
    // of the drag's data, later: a deferred delete that this loop must run).
    EXPECT_TRUE(test::waitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !QFile::exists(path);
        },
        5));
}

} // namespace
