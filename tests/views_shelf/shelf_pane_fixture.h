/*
 * Sets up what a shelf pane test needs and wires it together. page() hosts the pane at a fixed
 * size and has changes of the shelf, the view model or the settings request a rebuild, which tests
 * let run with advance(). Clicks, drags and menu choices on that host then reach the real shelf
 * and the fakes, where tests read the outcome. The host's callbacks use the fixture's members, so
 * a host must not outlive the test body.
 */
#pragma once

#include "notch/notch_view_model.h"
#include "support/fake_clipboard.h"
#include "support/fake_file_previewer.h"
#include "support/fake_screens.h"
#include "support/fake_workspace.h"
#include "support/on_settings_change.h"
#include "support/render_on_black.h"
#include "support/shelf_fixture.h"
#include "support/test_host.h"
#include "views/shelf/shelf_pane.h"

namespace tw::test {

// The shelf pane over a real shelf in a temporary home, one notch's view
// model and faked desktop services; the rename prompt answers with what the
// test queued.
class ShelfPaneTest : public ShelfFixture {
protected:
    static constexpr QSizeF pageSize{646, 150};

    ShelfPaneTest() {
        // The view model gets a pointer to the screen member, and the list is filled before it is
        // built. Both members are declared above vm, so they are destroyed after it.
        screens.list = {screen};
        vm = std::make_unique<NotchViewModel>(&screen,
                                              NotchViewModel::Dependencies{settings, queue, notifications, screens});
    }

    std::unique_ptr<ui::TestHost> page() {
        auto h = std::make_unique<ui::TestHost>(
            queue, [this](ui::BuildContext& c) { return pane.view(c, vm.get()).frame(pageSize.width(), pageSize.height()); },
            pageSize, std::make_shared<ui::QtTextMeasurer>());
        QObject::connect(shelf.get(), &ShelfManager::changed, &h->host(), &ui::ViewHost::setNeedsRebuild);
        QObject::connect(vm.get(), &NotchViewModel::changed, &h->host(), &ui::ViewHost::setNeedsRebuild);
        test::onSettingsChange(settings, h->host(), [host = &h->host()] { host->setNeedsRebuild(); });
        h->advance(0);
        return h;
    }

    // New items go to the front of the shelf, so front() is the one just added. EXPECT is used
    // because ASSERT cannot return from a function that has a result.
    QUuid addUserFile(const QString& relative, const QByteArray& contents = "data") {
        EXPECT_TRUE(shelf->add(url(userFile(relative, contents)), false));
        return shelf->items().front().id;
    }
    QUuid addMadeText(const QString& text) {
        ClipboardSnapshot drop;
        drop.text = text;
        EXPECT_TRUE(shelf->addContents(drop));
        return shelf->items().front().id;
    }
    static QString tileTag(const QUuid& id) { return "shelf.tile." + id.toString(QUuid::WithoutBraces); }

    // Clicks far enough apart that none counts as the second of a double click.
    void clickTile(ui::TestHost& h, const QUuid& id, Qt::KeyboardModifiers held = Qt::NoModifier) {
        // The pane asks for the held keys through a callback, so they must be set before the click
        // and are released straight after it.
        modifiers = held;
        h.clickOn(tileTag(id));
        modifiers = Qt::NoModifier;
        h.advance(1);
    }
    // Presses on a tile and moves past the drag distance: the drag starts.
    void dragOut(ui::TestHost& h, const QUuid& id) {
        const QPointF at = h.frame(tileTag(id)).center();
        h.press(at);
        h.move(at + QPointF(20, 0));
        h.host().flush();
    }

    FakeScreens screens;
    ScreenInfo screen = FakeScreens::plain("DELL P2419H", 3, QRectF(0, 0, 1920, 1080), 32);
    std::unique_ptr<NotchViewModel> vm;
    FakeWorkspace workspace;
    FakeFilePreviewer previewer;
    FakeClipboard clipboard;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString promptStart;
    std::function<QString(const QString&)> promptTry;
    int prompts = 0;
    // Declared last, because it takes references to the members above: it is built after them and
    // destroyed before them. The prompt callback opens no dialog. It keeps the starting text and
    // the function that tries a name, and the test calls that function as if the user had typed.
    ShelfPane pane{{*shelf, settings, queue, workspace, previewer, [this]() -> Clipboard& { return clipboard; },
                    [this](const QString& start, std::function<QString(const QString&)> tryName) {
                        ++prompts;
                        promptStart = start;
                        promptTry = std::move(tryName);
                    },
                    [this] { return modifiers; }}};
};

} // namespace tw::test
