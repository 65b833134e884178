/*
 * Lays out the shelf's settings as sections of rows. The rows get closures that read and write the
 * store, so the page keeps no copy of a setting. The shelf's contents and the folder watchers live
 * outside the store; their changed() signals refresh the page while it is visible. New send-to
 * folders go from the chooser through withFolders() into the store. Services may be missing, and
 * the closures then fall back to zero or an empty path.
 */
#include "settings/shelf_page.h"

#include "core/number_text.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_manager.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <memory>

namespace tw {

namespace {

namespace k = key;

struct ExpiryChoice {
    const char* name;
    qint64 hours;
};
// The position in this table is the picker's index, but the store holds the hours, so entries can
// be reordered without changing what a stored value means.
constexpr ExpiryChoice expiryChoices[] = {{"Never", 0}, {"1 hour", 1}, {"6 hours", 6}, {"1 day", 24}, {"1 week", 168}};

// A one-line caption cut at its start, so the end of a long path shows.
class LeadingElidedLabel final : public QLabel {
public:
    // Keeps QLabel from taking a path with angle brackets for rich text when it works out its
    // size.
    LeadingElidedLabel() { setTextFormat(Qt::PlainText); }
    // QLabel would ask for the width of the whole text, and a long path would then widen the page.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    // Elides anew at each paint, so the cut follows the width while text() keeps the full path.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideLeft, width()));
    }
};

// The dialog has a parent, yet is deleted on return; otherwise each use would leave one more
// dialog under the page.
QStringList chooseFolders(QWidget* parent) {
    const std::unique_ptr<QFileDialog> dialog(ShelfPage::makeFolderDialog(parent));
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
}

// cleanPath() drops a trailing slash, without which fileName() is empty: "/home/me/Docs/" gives
// "Docs". The root has no name even then and is returned as "/".
QString lastComponent(const QString& path) {
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

QFileDialog* ShelfPage::makeFolderDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Add folders"), QDir::homePath());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The desktop's chooser takes one folder at a time; Qt's own takes several.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // These are the object names of the views inside Qt's own dialog, so the lookup depends on the
    // option set above. A view that is not found is passed over.
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name)))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return dialog;
}

// Compares paths as exact strings and keeps the stored order: A, B with B, C, C chosen gives A, B,
// C. Works on its own copy and leaves saving to the caller.
QStringList ShelfPage::withFolders(QStringList stored, const QStringList& chosen) {
    for (const QString& path : chosen)
        if (!stored.contains(path)) stored << path;
    return stored;
}

ShelfPage::ShelfPage(SettingsServices& services)
    : FormPage(services.settings), services_(services), chooseFolders_(chooseFolders) {
    // Must stay a reference: the closures below capture it and run after the constructor has
    // returned, when a local copy would be gone.
    Settings& s = settings_;

    auto* shelf = section(QStringLiteral("Shelf"));
    shelf->toggle(QStringLiteral("Enable the shelf"), k::shelfEnabled);
    auto shelfOn = [&s] { return s.get(k::shelfEnabled); };
    shelf->toggle(QStringLiteral("Open the shelf when a drag starts"), k::openShelfByDefault)->disabledUnless(shelfOn);
    shelf->toggle(QStringLiteral("Detect drags anywhere on screen"), k::expandedDragDetection)->disabledUnless(shelfOn);

    auto* dragging = section(QStringLiteral("Dragging out"));
    dragging->toggle(QStringLiteral("Copy instead of moving"), k::copyOnDrag);
    // The condition is negated: the row is usable only while copying is off.
    dragging->toggle(QStringLiteral("Remove items once dragged out"), k::autoRemoveShelfItems)->disabledUnless([&s] {
        return !s.get(k::copyOnDrag);
    });

    auto* screenshots = section(QStringLiteral("Screenshots"));
    screenshots->toggle(QStringLiteral("Catch new screenshots automatically"), k::catchScreenshots);
    screenshots->toggle(QStringLiteral("Catch screen recordings too"), k::catchScreenRecordings)->disabledUnless([&s] {
        return s.get(k::catchScreenshots);
    });
    screenshots->add(
        watchingRow(services_.screenshotWatcher, [desktop = services_.desktopSettings, files = services_.files] {
            // Looked up whenever the row asks, not once at construction, so a changed screenshot
            // folder shows up.
            return desktop && files ? ScreenshotWatcher::screenshotDirectory(*desktop, *files) : QString();
        }));
    screenshots->note(QStringLiteral("New screenshots land on the shelf on their own, so there is nothing to drag."));

    auto* housekeeping = section(QStringLiteral("Housekeeping"));
    housekeeping->add(new PickerRow(
        QStringLiteral("Remove items after"),
        [] {
            QStringList names;
            for (const auto& choice : expiryChoices) names << QString::fromUtf8(choice.name);
            return names;
        },
        [&s] {
            const qint64 hours = s.get(k::shelfExpiryHours);
            for (int i = 0; i < int(std::size(expiryChoices)); ++i)
                if (expiryChoices[i].hours == hours) return i;
            // A stored 24 gives index 3; a value not in the table, such as 12, gives -1, no
            // choice, and stays in the store as it is.
            return -1;
        },
        [&s](int index) {
            // A picker without a choice has index -1, which must not reach the table.
            if (index >= 0 && index < int(std::size(expiryChoices))) s.set(k::shelfExpiryHours, expiryChoices[index].hours);
        }));

    auto* folders = section(QStringLiteral("Send-to folders"));
    folders->note(QStringLiteral("Folders listed here appear in the shelf so an item can be filed with one click."));
    folders->add(new ListRow([this, &s](ListRow& list) {
        const QPixmap icon = symbolPixmap(QStringLiteral("folder"), 16, palette().color(QPalette::WindowText), this);
        for (const QString& path : s.get(k::shelfFolderTargets))
            list.addItem(icon, lastComponent(path), [&s, path] {
                // Reads the list again at the click, so folders added since this item was made are
                // kept. The path is captured by value because the loop variable is gone by then.
                QStringList stored = s.get(k::shelfFolderTargets);
                stored.removeAll(path);
                s.set(k::shelfFolderTargets, stored);
            })->setToolTip(plainToolTip(path));
    }));
    folders->add(new ButtonRow(QStringLiteral("Add a folder…"), [this] { addFolders(); }));

    auto* downloads = section(QStringLiteral("Downloads"));
    downloads->toggle(QStringLiteral("Announce finished downloads"), k::catchDownloads);
    downloads->toggle(QStringLiteral("Put finished downloads on the shelf"), k::downloadsToShelf)->disabledUnless([&s] {
        return s.get(k::catchDownloads);
    });
    downloads->add(watchingRow(services_.downloadWatcher, DownloadWatcher::downloadsFolder));

    auto* contents = section(QStringLiteral("Contents"));
    // A missing shelf counts as zero, which also keeps the clear button disabled.
    auto count = [this] { return services_.shelf ? int(services_.shelf->items().size()) : 0; };
    contents->add(new ValueRow(QStringLiteral("Items on the shelf"), [count] { return localNumber(count()); }));
    contents
        ->add((new ButtonRow(QStringLiteral("Clear the shelf"),
                             [this] {
                                 if (services_.shelf) services_.shelf->clear();
                             }))
                  ->destructive())
        ->disabledUnless([count] { return count() > 0; });

    // Shelf items are not settings, so the store's notice does not cover them. A hidden page skips
    // the work and is refreshed when its tab is picked.
    if (services_.shelf) connect(services_.shelf, &ShelfManager::changed, this, [this] {
            if (isVisible()) refresh();
        });
}

CustomRow* ShelfPage::watchingRow(const std::function<const FolderCatcher*()>& watcher,
                                  std::function<QString()> folder) {
    auto* watching = new LeadingElidedLabel;
    watching->setObjectName(QStringLiteral("value"));
    watching->setFont(captionFont());
    // The label's paintEvent() draws with WindowText, so that is the role to dim.
    QPalette dim = watching->palette();
    dim.setColor(QPalette::WindowText, secondaryColor(this));
    watching->setPalette(dim);
    watching->setMinimumWidth(260);
    if (const FolderCatcher* running = watcher ? watcher() : nullptr)
        connect(running, &FolderCatcher::changed, this, [this] {
            if (isVisible()) refresh();
        });
    // Asks for the watcher each time and keeps no pointer to it, as it may not be running yet. An
    // awaited folder is named as such; otherwise, also with no watcher, the row shows what
    // folder() returns.
    return new CustomRow(QStringLiteral("Watching"), watching, [watching, watcher, folder] {
        const FolderCatcher* running = watcher ? watcher() : nullptr;
        const auto awaited = running ? running->waitingFor() : std::nullopt;
        watching->setText(awaited ? QStringLiteral("waiting for %1 to be created").arg(*awaited) : folder());
    });
}

void ShelfPage::addFolders() {
    const QStringList chosen = chooseFolders_(this);
    if (chosen.isEmpty()) return;
    // The stored list is read after the chooser closes, so changes made while it was open are not
    // overwritten.
    settings_.set(key::shelfFolderTargets, withFolders(settings_.get(key::shelfFolderTargets), chosen));
}

} // namespace tw
