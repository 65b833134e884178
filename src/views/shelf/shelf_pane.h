#pragma once

#include "platform/main_queue.h"
#include "shelf/shelf_manager.h"
#include "ui/view_host.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <vector>

class QMimeData;

namespace tw {

class Clipboard;
class FilePreviewer;
class NotchViewModel;
class Settings;
class Workspace;

// Asks for an item's new name: shows `start` in its field and hands each
// confirmed text to `tryName`, which answers a refusal to show (the prompt
// stays open) or an empty text (it closes). Cancelling does nothing.
using RenamePrompt = std::function<void(const QString& start, std::function<QString(const QString&)> tryName)>;

struct ShelfPaneServices {
    ShelfManager& shelf;
    Settings& settings;
    MainQueue& queue;
    Workspace& workspace;
    FilePreviewer& previewer;
    // The system clipboard, looked up when something is copied.
    std::function<Clipboard&()> clipboard;
    RenamePrompt renamePrompt;
    // The keyboard modifiers held at a click.
    std::function<Qt::KeyboardModifiers()> modifiers;
};

// The shelf tab's page: the drop area while the shelf is empty, else the
// toolbar, the row of tiles and the send-to folder chips. Tiles select on a
// click (Ctrl adds or takes away), open on a double click, drag out as
// their file and offer a context menu. One pane serves every notch: its
// actions keep the timers of drags still running.
class ShelfPane {
public:
    static constexpr Seconds dragPinDuration = 0.5;
    static constexpr double tileSide = 62, tileWidth = 66, tileSpacing = 8;

    explicit ShelfPane(ShelfPaneServices services);
    ShelfPane(const ShelfPane&) = delete;
    ShelfPane& operator=(const ShelfPane&) = delete;

    ui::Node view(ui::BuildContext& context, NotchViewModel* viewModel);

    // What the controls do.
    void click(const QUuid& id);
    void open(const QUuid& id);
    void quickLook(const QUuid& id);
    void reveal(const QUuid& id);
    // Replaces the clipboard with the files (for file managers and editors).
    void copy(const QList<QUrl>& urls);
    // The toolbar's "Clear": the selection when there is one, else all.
    void clear();
    // A folder chip: the selection (else every item) copied, or moved when
    // "autoRemoveShelfItems" is on.
    void send(const QString& folder);
    // Opens the rename prompt soon (not inside the click that asked).
    void promptRename(const QUuid& id);
    std::vector<ui::MenuItem> menu(const QUuid& id);

    // A drag out of a tile began: pins the notch for half a second, after
    // which the item may leave ("autoRemoveShelfItems" on, "copyOnDrag"
    // off). Its file stays while the drop target may still read it: until
    // the drag's data is gone (a target that took the drop has finished
    // with it), or at once when nobody took the drag.
    QMimeData* beginDrag(const QUuid& id, NotchViewModel* viewModel);
    void endDrag(Qt::DropAction action);

    // "1 item", "3 items".
    static QString countText(int count);
    // The rename field's first text: the name without its last extension.
    static QString nameWithoutExtension(const QString& name);
    // The prompt's line for a refused rename; empty for none.
    static QString refusalText(ShelfManager::RenameResult result);
    // "12 KB", "1.4 MB", "2.1 GB".
    static QString sizeText(qint64 bytes);
    static QString toolTip(const ShelfItem& item);

private:
    ui::Node emptyState(NotchViewModel* viewModel) const;
    ui::Node toolbar(const ui::BuildContext& context);
    ui::Node tile(const ui::BuildContext& context, const ShelfItem& item, NotchViewModel* viewModel);
    // The items [first, last) whose tiles are built: those in view of the
    // row's scroll offset as last laid out, and a few either side.
    static std::pair<int, int> tileWindow(const ui::BuildContext& context, int count);
    ui::Node folderTargets(const ui::BuildContext& context);

    ShelfPaneServices s_;
    std::vector<TimerToken> dragReleases_;
    // Lets go of the running drag's file (once).
    std::shared_ptr<std::function<void()>> releaseFile_;
};

} // namespace tw
