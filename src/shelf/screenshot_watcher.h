#pragma once

#include "shelf/folder_catcher.h"

#include <QStringList>
#include <optional>

namespace tw {

class DesktopSettings;
class FileOps;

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
struct ScreenshotFolder {
    QString path;
    // Pictures itself, standing in until its Screenshots folder appears.
    bool isPictures = false;
};
ScreenshotFolder resolveScreenshotFolder(const ScreenshotFolderSources& sources, const FileOps& files);
// Whether a file name is one the common screenshot tools give.
bool isScreenshotName(const QString& fileName);

// Puts each new screenshot (and, by "catchScreenRecordings", screen
// recording) of the screenshot folder on the shelf and announces it. While
// Pictures stands in for the folder, only screenshot names count, and its
// Screenshots folder is taken over once a screenshot tool makes it.
class ScreenshotWatcher final : public FolderCatcher {
    Q_OBJECT
public:
    static const QStringList imageExtensions;
    static const QStringList movieExtensions;

    ScreenshotWatcher(FolderCatcherServices services, const DesktopSettings& desktop, QObject* parent = nullptr);

    // The folder as this desktop's settings name it now.
    static QString screenshotDirectory(const DesktopSettings& desktop, const FileOps& files);
    static ScreenshotFolder screenshotFolder(const DesktopSettings& desktop, const FileOps& files);
    const std::optional<QString>& watchedDirectory() const { return watchedDirectory_; }
    // The last file put on the shelf; never cleared.
    const std::optional<QUrl>& lastCatch() const { return lastCatch_; }

protected:
    QString folder() override;
    void consider(const QString& path) override;
    QString awaitedFolder() const override;

private:
    bool isCatchable(const QString& path) const;
    void catchFile(const QString& path);

    const DesktopSettings& desktop_;
    std::optional<QString> watchedDirectory_;
    bool inPictures_ = false;
    std::optional<QUrl> lastCatch_;
};

} // namespace tw
