#include "live_notches.h"
#include "platform/file_bookmarks.h"
#include "platform/local_file_ops.h"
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
#include <xcb/xtest.h>

using namespace tw;

namespace {

const QRect panelFrame(595, 0, 730, 236);

// Another application's window, focused the way a window manager would.
class OtherWindow {
public:
    explicit OtherWindow(test::X11TestClient& x) : x_(x) {
        xcb_connection_t* c = x.connection();
        window_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x.root(), 40, 300, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, window_);
        x.sync();
    }
    ~OtherWindow() {
        xcb_destroy_window(x_.connection(), window_);
        x_.sync();
    }
    void focus() {
        xcb_set_input_focus(x_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        x_.sync();
    }
    unsigned id() const { return window_; }

private:
    test::X11TestClient& x_;
    unsigned window_ = 0;
};

// Presses and releases the key that types `keysym`, as a keyboard would.
void typeKey(test::X11TestClient& x, unsigned keysym) {
    xcb_connection_t* c = x.connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    ASSERT_NE(map, nullptr);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    int code = 0;
    for (int i = 0; i < count && !code; ++i)
        if (syms[i * map->keysyms_per_keycode] == keysym) code = setup->min_keycode + i;
    std::free(map);
    ASSERT_NE(code, 0) << "no key for " << keysym;
    xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, x.root(), 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, x.root(), 0, 0, 0);
    x.sync();
}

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
        return e ? e->data().text : QString();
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
    OtherWindow other(x);
    other.focus();
    ASSERT_EQ(focused(), other.id());

    clickIntoSearch();
    EXPECT_TRUE(vm().holdsKeyboard());
    EXPECT_EQ(count(), "3 items");

    // Typed keys reach the field and filter the row.
    typeKey(x, 'e');
    typeKey(x, 't');
    ASSERT_TRUE(test::waitFor([&] { return count() == "1 item"; }, 5)) << count().toStdString();
    EXPECT_EQ(element("clipboard.tile.0")->children.empty(), false);

    // The pointer leaves: the notch stays open while the field has the keyboard.
    x.moveTo({100, 500});
    ASSERT_TRUE(test::waitFor([&] { return !vm().isHovering(); }, 5));
    EXPECT_FALSE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 0.6));
    if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(panelFrame).save(dir + "/x11_clipboard_search.png");

    // Escape: the focus goes back to the other window, and the notch closes.
    typeKey(x, escapeKey);
    ASSERT_TRUE(test::waitFor([&] { return focused() == other.id(); }, 5)) << focused();
    EXPECT_FALSE(vm().holdsKeyboard());
    EXPECT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 5));
}

TEST_F(ClipboardFocusX11Test, ClosingTheNotchEndsTheHold) {
    OtherWindow other(x);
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
    void clickOn(const OtherWindow& window) {
        ASSERT_TRUE(test::waitFor([&] { return x.viewable(window.id()) && !x.geometry(window.id()).isEmpty(); }, 5));
        x.moveTo(x.geometry(window.id()).center());
        x.click(1);
    }
    unsigned managersActiveWindow() {
        xcb_connection_t* c = x.connection();
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, x.root(), x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        unsigned window = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            window = *static_cast<const unsigned*>(xcb_get_property_value(reply));
        std::free(reply);
        return window;
    }

    std::unique_ptr<test::WindowManagerProcess> wm;
};

TEST_P(ClipboardFocusUnderAWindowManager, AClickOnTheWindowTheFocusCameFromTakesTheKeyboardBack) {
    OtherWindow editor(x);
    clickOn(editor);
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id(); }, 5)) << focused();
    clickIntoSearch();
    typeKey(x, 'e');
    ASSERT_TRUE(test::waitFor([&] { return count() == "1 item"; }, 5)) << count().toStdString();

    clickOn(editor);
    // Some managers focus the window on the press, before we hear of it.
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id() && !vm().holdsKeyboard(); }, 5))
        << "the focus stayed at " << focused() << ", the field holds the keyboard: " << vm().holdsKeyboard();
    EXPECT_FALSE(content()->host().hasFocusedField());
    EXPECT_TRUE(test::waitFor([&] { return managersActiveWindow() == editor.id(); }, 5)) << managersActiveWindow();
    // With the pointer away and the keyboard gone, the notch closes.
    EXPECT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 5));
    // A key typed now goes to the editor, not to the notch's field.
    typeKey(x, 't');
    EXPECT_EQ(focused(), editor.id());
}

TEST_P(ClipboardFocusUnderAWindowManager, AClickOnAnotherWindowOrEscapeLeavesTheFocusWhereTheUserPutIt) {
    OtherWindow editor(x), browser(x);
    clickOn(editor);
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id(); }, 5)) << focused();
    clickIntoSearch();

    // The manager focuses the window clicked; the field lets go.
    clickOn(browser);
    ASSERT_TRUE(test::waitFor([&] { return focused() == browser.id() && !vm().holdsKeyboard(); }, 5)) << focused();
    EXPECT_FALSE(content()->host().hasFocusedField());
    // Nothing of ours hands the focus to the old window afterwards.
    EXPECT_FALSE(test::waitFor([&] { return focused() != browser.id(); }, 0.5)) << focused();
    EXPECT_TRUE(test::waitFor([&] { return managersActiveWindow() == browser.id(); }, 5)) << managersActiveWindow();

    // Escape gives it back to the browser, and the manager agrees.
    clickIntoSearch();
    typeKey(x, escapeKey);
    ASSERT_TRUE(test::waitFor([&] { return focused() == browser.id(); }, 5)) << focused();
    EXPECT_FALSE(vm().holdsKeyboard());
    EXPECT_TRUE(test::waitFor([&] { return managersActiveWindow() == browser.id(); }, 5)) << managersActiveWindow();
}

INSTANTIATE_TEST_SUITE_P(Managers, ClipboardFocusUnderAWindowManager,
                         ::testing::Values(test::WindowManager::openbox, test::WindowManager::i3),
                         test::windowManagerName);

} // namespace
