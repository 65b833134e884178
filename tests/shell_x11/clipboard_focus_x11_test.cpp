#include "live_notches.h"
#include "other_window.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/local_file_ops.h"
#include "platform/x11/x11_input_focus.h"
#include "shelf/clipboard_manager.h"
#include "shelf/shelf_manager.h"
#include "support/child_services.h"
#include "support/fake_clipboard.h"
#include "support/fake_frontmost_app.h"
#include "support/fake_thumbnails.h"
#include "support/x11_input.h"
#include "views/clipboard/clipboard_view.h"
#include "views/notch_content_widget.h"
#include "views/open/open_notch_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

using namespace tw;

namespace {

const QRect panelFrame(595, 0, 730, 236);

constexpr unsigned escapeKey = 0xff1b;

// The notch windows as the start-up builds them, the open notch offering
// the clipboard page over a history of three entries.
class ClipboardFocusX11Test : public ::testing::Test, protected test::LiveNotches {
protected:
    ClipboardFocusX11Test()
        : LiveNotches([this](NotchViewModel& viewModel) -> QWidget* {
              auto* widget = new NotchContentWidget(viewModel, settings, queue);
              widget->follow(&history);
              OpenNotchParts parts;
              parts.pages[NotchTab::clipboard] = [this](ui::BuildContext&, const NotchEnvironment& env) {
                  return env.settings ? ClipboardView::view(history, *env.settings) : ui::Node();
              };
              widget->setOpenContent(OpenNotchView::builder(parts));
              return widget;
          }) {
        settings.set(key::idleWidgetsEnabled, false);
        x.moveTo({100, 500});
        shelf.start();
        history.start();
        history.injectPreviewEntries({{ClipboardPayload::fromText("alpha"), QString("Editor")},
                                      {ClipboardPayload::fromText("beta"), QString("Editor")},
                                      {ClipboardPayload::fromText("gamma"), QString("Editor")}});
    }
    void SetUp() override { startNotches(); }
    void startNotches() {
        manager.start();
        ASSERT_TRUE(test::waitFor([&] { return !manager.viewModels().empty(); }, 5));
    }

    NotchViewModel& vm() { return *manager.viewModels().at(0); }
    X11NotchPanel& panel() { return dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel()); }
    unsigned panelWindow() { return unsigned(panel().winId()); }
    NotchContentWidget* content() { return panel().findChild<NotchContentWidget*>(); }
    ui::Element* element(const QString& tag) {
        ui::Element* found = nullptr;
        if (ui::Element* root = content()->host().root())
            root->forEach([&](ui::Element& e) {
                if (!found && e.data().tag == tag && !e.exiting) found = &e;
            });
        return found;
    }
    QRect frameOf(const QString& tag) {
        ui::Element* e = element(tag);
        if (!e) return {};
        const auto& p = content()->host().presentation();
        return p.accumulated(*e).mapRect(p.frame(*e)).toAlignedRect();
    }
    QString count() {
        ui::Element* e = element("clipboard.count");
        return e ? e->data().text() : QString();
    }
    unsigned focused() { return X11InputFocus::focused(x.connection()); }

    // Opens the clipboard tab and clicks into its search field.
    void clickIntoSearch() {
        vm().open();
        vm().setCurrentTab(NotchTab::clipboard);
        ASSERT_TRUE(test::waitFor([&] { return !content()->host().isAnimating() && !frameOf("clipboard.search").isEmpty(); }, 5));
        // A window mapped after the panel may be stacked over it.
        panel().orderFront();
        const QPoint field = frameOf("clipboard.search").center();
        // The server's shapes follow the frames as they are drawn.
        ASSERT_TRUE(test::waitFor([&] { return panel().serverShapesAt(field).takesInput(); }, 5));
        x.moveTo(panelFrame.topLeft() + field);
        ASSERT_TRUE(test::waitFor([&] { return vm().isHovering(); }, 5));
        x.click(1);
        ASSERT_TRUE(test::waitFor([&] { return focused() == panelWindow(); }, 5)) << focused();
    }

    test::FakeClipboard clipboard;
    test::FakeFrontmostApp frontmost;
    LocalFileOps files;
    FileBookmarks bookmarks;
    test::FakeThumbnails thumbnails;
    ShelfManager shelf{settings, queue, files, bookmarks, thumbnails};
    ClipboardManager history{settings, queue, clipboard, frontmost, shelf};
    test::X11TestClient x;
};

TEST_F(ClipboardFocusX11Test, TheSearchFieldTakesTheKeyboardAndEscapeGivesItBack) {
    test::OtherWindow other(x);
    other.focus();
    ASSERT_EQ(focused(), other.id());

    clickIntoSearch();
    EXPECT_TRUE(vm().holdsKeyboard());
    EXPECT_EQ(count(), "3 items");

    // Typed keys reach the field and filter the row.
    ASSERT_TRUE(x.typeKey('e'));
    ASSERT_TRUE(x.typeKey('t'));
    ASSERT_TRUE(test::waitFor([&] { return count() == "1 item"; }, 5)) << count().toStdString();
    EXPECT_EQ(element("clipboard.tile.0")->children.empty(), false);

    // The pointer leaves: the notch stays open while the field has the keyboard.
    x.moveTo({100, 500});
    ASSERT_TRUE(test::waitFor([&] { return !vm().isHovering(); }, 5));
    EXPECT_FALSE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 0.6));
    if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(panelFrame).save(dir + "/x11_clipboard_search.png");

    // Escape: the focus goes back to the other window, and the notch closes.
    ASSERT_TRUE(x.typeKey(escapeKey));
    ASSERT_TRUE(test::waitFor([&] { return focused() == other.id(); }, 5)) << focused();
    EXPECT_FALSE(vm().holdsKeyboard());
    EXPECT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 5));
}

TEST_F(ClipboardFocusX11Test, ClosingTheNotchEndsTheHold) {
    test::OtherWindow other(x);
    other.focus();
    clickIntoSearch();

    // The notch closes: the field goes, and the focus goes back.
    vm().close();
    ASSERT_TRUE(test::waitFor([&] { return focused() == other.id(); }, 5)) << focused();
    EXPECT_FALSE(vm().holdsKeyboard());
    EXPECT_FALSE(panel().holdsKeyboard());
}

// The same under real window managers, whose idea of the focused window
// the panel's focus never changes (i3 keeps its own): the user clicks back
// into the window they were typing in, or into another one.
class ClipboardFocusUnderAWindowManager : public ClipboardFocusX11Test,
                                          public ::testing::WithParamInterface<test::WindowManager> {
protected:
    void SetUp() override {
        wm = std::make_unique<test::WindowManagerProcess>(qEnvironmentVariable("DISPLAY"), GetParam());
        ASSERT_TRUE(wm->isRunning());
        startNotches();
    }
    void TearDown() override { wm.reset(); }

    // Clicks the middle of `window` (a window the manager shows) and waits
    // for the manager to focus it.
    void clickOn(const test::OtherWindow& window) {
        ASSERT_TRUE(test::waitFor([&] { return x.viewable(window.id()) && !x.geometry(window.id()).isEmpty(); }, 5));
        x.moveTo(x.geometry(window.id()).center());
        x.click(1);
    }

    std::unique_ptr<test::WindowManagerProcess> wm;
};

TEST_P(ClipboardFocusUnderAWindowManager, AClickOnTheWindowTheFocusCameFromTakesTheKeyboardBack) {
    test::OtherWindow editor(x);
    clickOn(editor);
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id(); }, 5)) << focused();
    clickIntoSearch();
    ASSERT_TRUE(x.typeKey('e'));
    ASSERT_TRUE(test::waitFor([&] { return count() == "1 item"; }, 5)) << count().toStdString();

    clickOn(editor);
    // Some managers focus the window on the press, before we hear of it.
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id() && !vm().holdsKeyboard(); }, 5))
        << "the focus stayed at " << focused() << ", the field holds the keyboard: " << vm().holdsKeyboard();
    EXPECT_FALSE(content()->host().hasFocusedField());
    EXPECT_TRUE(test::waitFor([&] { return x.activeWindow() == editor.id(); }, 5)) << x.activeWindow();
    // With the pointer away and the keyboard gone, the notch closes.
    EXPECT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 5));
    // A key typed now goes to the editor, not to the notch's field.
    ASSERT_TRUE(x.typeKey('t'));
    EXPECT_EQ(focused(), editor.id());
}

TEST_P(ClipboardFocusUnderAWindowManager, AClickOnAnotherWindowOrEscapeLeavesTheFocusWhereTheUserPutIt) {
    test::OtherWindow editor(x), browser(x);
    clickOn(editor);
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id(); }, 5)) << focused();
    clickIntoSearch();

    // The manager focuses the window clicked; the field lets go.
    clickOn(browser);
    ASSERT_TRUE(test::waitFor([&] { return focused() == browser.id() && !vm().holdsKeyboard(); }, 5)) << focused();
    EXPECT_FALSE(content()->host().hasFocusedField());
    // Nothing of ours hands the focus to the old window afterwards.
    EXPECT_FALSE(test::waitFor([&] { return focused() != browser.id(); }, 0.5)) << focused();
    EXPECT_TRUE(test::waitFor([&] { return x.activeWindow() == browser.id(); }, 5)) << x.activeWindow();

    // Escape gives it back to the browser, and the manager agrees.
    clickIntoSearch();
    ASSERT_TRUE(x.typeKey(escapeKey));
    ASSERT_TRUE(test::waitFor([&] { return focused() == browser.id(); }, 5)) << focused();
    EXPECT_FALSE(vm().holdsKeyboard());
    EXPECT_TRUE(test::waitFor([&] { return x.activeWindow() == browser.id(); }, 5)) << x.activeWindow();
}

INSTANTIATE_TEST_SUITE_P(Managers, ClipboardFocusUnderAWindowManager,
                         ::testing::Values(test::WindowManager::openbox, test::WindowManager::i3),
                         test::windowManagerName);

} // namespace
