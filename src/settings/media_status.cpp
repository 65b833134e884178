/*
 * Answers for playback and page access where there is no AppleScript. It relays the music
 * manager's changes, takes the current source from the manager's controller, and gives fixed texts
 * for sources read in another way.
 */
#include "settings/media_status.h"

#include "media/music_manager.h"

namespace tw {

const QString ScriptlessMediaStatus::noScriptsMessage =
    QStringLiteral("Page access needs AppleScript, which this system does not have.");

ScriptlessMediaStatus::ScriptlessMediaStatus(MusicManager* music, QObject* parent)
    : MediaStatus(parent), music_(music) {
    // The manager is not owned and has to outlive this object. Relaying its signal makes listeners
    // ask currentSource() again.
    if (music_) connect(music_, &MusicManager::changed, this, &MediaStatus::changed);
}

std::optional<MediaControllerType> ScriptlessMediaStatus::currentSource() const {
    // There may be a manager that has no controller yet; both cases count as no source.
    if (!music_ || !music_->controller()) return std::nullopt;
    return music_->controller()->type();
}

std::optional<QString> ScriptlessMediaStatus::sourceNote(MediaControllerType type) const {
    switch (type) {
    // This one runs as chosen, so it falls through to the empty result.
    case MediaControllerType::nowPlaying: break;
    case MediaControllerType::appleMusic:
        return QStringLiteral("Apple Music is read by AppleScript, which this system does not have, so Tarnwick "
                              "follows whichever player is running.");
    case MediaControllerType::spotify:
        return QStringLiteral("Spotify is followed through its own player on the session bus (MPRIS); while it is "
                              "not playing, another player that plays takes over.");
    case MediaControllerType::browser:
        return QStringLiteral("A browser is followed through its own media player on the session bus (MPRIS): "
                              "Chromium, Chrome, Firefox, Brave, Vivaldi or Edge. While none of them plays, another "
                              "player that plays takes over.");
    }
    return std::nullopt;
}

void ScriptlessMediaStatus::enablePageAccess() {
    // Stored before the signal, because listeners read pageAccess() while handling it.
    outcome_ = {AccessKind::other, noScriptsMessage};
    emit changed();
}

} // namespace tw
