#pragma once

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "agenda/focus_music_control.h"
#include "core/settings.h"
#include "diagnostics/diagnostics_report.h"
#include "monitors/bluetooth_monitor.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/local_file_ops.h"
#include "platform/manual_main_queue.h"
#include "platform/notification_center.h"
#include "platform/workspace.h"
#include "settings/media_status.h"
#include "settings/page_kit.h"
#include "settings/settings_services.h"
#include "shelf/clipboard_manager.h"
#include "shelf/shelf_manager.h"
#include "support/fake_app_windows.h"
#include "support/fake_bluetooth.h"
#include "support/fake_browser_tabs.h"
#include "support/fake_calendar_store.h"
#include "support/fake_clipboard.h"
#include "support/fake_desktop_settings.h"
#include "support/fake_frontmost_app.h"
#include "support/fake_installed_applications.h"
#include "support/fake_script_engine.h"
#include "support/fake_shortcut_runner.h"
#include "support/fake_thumbnails.h"
#include "support/fake_view_model_directory.h"
#include "support/memory_defaults_store.h"
#include "support/on_settings_change.h"
#include "support/temp_home.h"

#include <QDir>
#include <QScrollArea>
#include <QStringList>
#include <gtest/gtest.h>

namespace tw::test {

// Two sections with a row of each verdict, one with a remedy, and `log`.
DiagnosticsReport::Content sampleReport(const QStringList& log);

// Every label under `page` shows its text as it is, never as markup.
void expectPlainLabels(const QWidget& page, const QString& where);
// Each shown row of a form page has what makes it (its label, its control,
// its text), and the column fits its place: nothing is cut at the right.
void expectRowsShow(const FormPage& page, const QString& where);
// Every control shown on `page` lies whole inside `window` once scrolled to,
// cut by no frame around it, and is at least its minimum size.
void expectControlsWhole(QWidget& window, QWidget& page, const QString& where);

// Playback and page access as a test sets them.
class FakeMediaStatus final : public MediaStatus {
public:
    std::optional<MediaControllerType> currentSource() const override { return current; }
    std::optional<QString> sourceNote(MediaControllerType type) const override {
        if (type == MediaControllerType::nowPlaying) return std::nullopt;
        return rawValue(type) + " is read another way here.";
    }
    std::optional<QString> pageAccessUnavailable() const override { return std::nullopt; }
    AccessOutcome pageAccess() const override { return outcome; }
    void enablePageAccess() override { ++enables; }
    QStringList installedBrowsers() const override { return installed; }
    void set(AccessOutcome o) {
        outcome = o;
        emit changed();
    }
    std::optional<MediaControllerType> current;
    AccessOutcome outcome;
    QStringList installed;
    int enables = 0;
};

struct QuietMusic final : MusicControl {
    bool isPlaying() const override { return false; }
    void togglePlayPause() override {}
};

struct NoWorkspace final : Workspace {
    OpenResult openUrl(const QUrl&) override { return {OpenResult::Kind::noProgram, {}}; }
    OpenResult launch(const ProgramChoice&) override { return {OpenResult::Kind::noProgram, {}}; }
};

// The pages that show services, over the real services on faked ports.
class ServicePages : public ::testing::Test {
protected:
    ServicePages() {
        shelf.start();
        clipboard.start();
    }
    ~ServicePages() override {
        if (focus.isActive()) focus.stop();
    }

    template <typename P> P& show(P& page) {
        test::onSettingsChange(settings, page, [&page] { page.refresh(); });
        page.resize(640, 480);
        page.show();
        page.refresh();
        store.writes = 0;
        return page;
    }
    static QStringList labels(const FormPage& page) {
        QStringList out;
        for (auto* section : page.sections()) {
            out << "[" + section->header() + "]";
            for (auto* row : section->rows())
                if (!row->label().isEmpty()) out << row->label();
        }
        return out;
    }
    // The visible notes and labels, in order.
    static QStringList captions(const FormPage& page) {
        QStringList out;
        for (auto* row : page.rows()) {
            if (row->isHidden()) continue;
            if (auto* note = qobject_cast<NoteRow*>(row)) out << note->text();
            if (auto* label = qobject_cast<LabelRow*>(row)) out << label->text();
        }
        return out;
    }
    template <typename R> R* row(const FormPage& page, const QString& label, int nth = 0) {
        auto* found = qobject_cast<R*>(page.row(label, nth));
        EXPECT_NE(found, nullptr) << label.toStdString();
        return found;
    }
    // The first list row of a section.
    static ListRow* list(const FormPage& page, const QString& header) {
        for (auto* section : page.sections())
            if (section->header() == header)
                for (auto* row : section->rows())
                    if (auto* l = qobject_cast<ListRow*>(row)) return l;
        return nullptr;
    }
    // The whole column drawn, kept in TW_RENDER_DIR when that is set.
    static void render(FormPage& page, const QString& name) { render(static_cast<QWidget&>(page), name, true); }
    static void render(QWidget& page, const QString& name, bool wholeColumn = false);

    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    LocalFileOps files;
    FileBookmarks bookmarks;
    FakeThumbnails thumbnails;
    ShelfManager shelf{settings, queue, files, bookmarks, thumbnails};
    FakeClipboard systemClipboard;
    FakeFrontmostApp frontmost;
    ClipboardManager clipboard{settings, queue, systemClipboard, frontmost, shelf};
    ListedViewModels notches;
    QuietMusic music;
    FakeShortcutRunner shortcuts;
    FakeAppWindows appWindows;
    FakeScriptEngine engine;
    FakeBrowserTabs browsers;
    FocusManager focus{{settings, queue, notches, music, shortcuts, appWindows, engine, browsers,
                        home.cache() + "/blocked.html"}};
    FakeInstalledApplications applications;
    FakeBluetooth pairedDevices;
    BluetoothMonitor bluetooth{pairedDevices, settings, queue, notches};
    FakeCalendarStore calendarStore{queue};
    NoWorkspace workspace;
    CalendarManager calendar{calendarStore, workspace, settings, queue, notifications};
    FakeDesktopSettings desktopSettings;
    SettingsServices services{.settings = settings,
                              .shelf = &shelf,
                              .desktopSettings = &desktopSettings,
                              .files = &files,
                              .clipboard = &clipboard,
                              .focus = &focus,
                              .applications = &applications,
                              .bluetooth = &bluetooth,
                              .calendar = &calendar};
};

} // namespace tw::test
