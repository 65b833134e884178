#pragma once

#include "settings/page_kit.h"
#include "settings/settings_services.h"

class QFileDialog;

namespace tw {

class FolderCatcher;

// The shelf, drag detection, dragging out, the screenshot and download
// catchers, expiry, the send-to folders and the shelf's contents.
class ShelfPage final : public FormPage {
    Q_OBJECT
public:
    // Asks for folders to add; empty when the user cancelled.
    using FolderChooser = std::function<QStringList(QWidget* parent)>;

    explicit ShelfPage(SettingsServices& services);
    void setFolderChooser(FolderChooser chooser) { chooseFolders_ = std::move(chooser); }

    // The stored folders with `chosen` appended, each path once.
    static QStringList withFolders(QStringList stored, const QStringList& chosen);
    // The folder chooser: folders only, several at once.
    static QFileDialog* makeFolderDialog(QWidget* parent);

private:
    void addFolders();
    // The folder a watcher watches, or the one it waits for.
    CustomRow* watchingRow(const std::function<const FolderCatcher*()>& watcher, std::function<QString()> folder);
    SettingsServices& services_;
    FolderChooser chooseFolders_;
};

} // namespace tw
