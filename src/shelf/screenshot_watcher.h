#pragma once

#include "shelf/folder_catcher.h"

#include <QStringList>
#include <optional>

namespace tw {

// Where the desktop's screenshot tools save, first that is set: Spectacle's
// save folder, GNOME Screenshot's auto-save folder, the Screenshots folder in
// Pictures, Pictures, then the Desktop. A leading "~" is the home folder.
struct ScreenshotFolderSources {
    QString spectaclerc;   // the text of spectaclerc, "" when none
    QString gnomeAutoSave; // org.gnome.gnome-screenshot auto-save-directory, "" when unset
    QString pictures;      // the XDG pictures folder, "" when none
    QString desktop;
    QString home;
};
QString resolveScreenshotFolder(const ScreenshotFolderSources& sources);

// Puts each new screenshot (and, by "catchScreenRecordings", screen
// recording) of the screenshot folder on the shelf and announces it.
class ScreenshotWatcher final : public FolderCatcher {
    Q_OBJECT
public:
    static const QStringList imageExtensions;
    static const QStringList movieExtensions;

    explicit ScreenshotWatcher(FolderCatcherServices services, QObject* parent = nullptr);

    // The folder as this desktop's settings name it now.
    static QString screenshotDirectory();
    const std::optional<QString>& watchedDirectory() const { return watchedDirectory_; }
    // The last file put on the shelf; never cleared.
    const std::optional<QUrl>& lastCatch() const { return lastCatch_; }
    void setLastCatch(const QUrl& url); // previews

protected:
    QString folder() override;
    void consider(const QString& path) override;

private:
    bool isCatchable(const QString& path) const;
    void catchFile(const QString& path);

    std::optional<QString> watchedDirectory_;
    std::optional<QUrl> lastCatch_;
};

} // namespace tw
