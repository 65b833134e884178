#include "settings/media_status.h"

#include "media/music_manager.h"

namespace tw {

const QString ScriptlessMediaStatus::noScriptsMessage =
    QStringLiteral("Page access needs AppleScript, which this system does not have.");
const QString ScriptlessMediaStatus::noScriptsReason =
    QStringLiteral("needs AppleScript, which this system does not have");

ScriptlessMediaStatus::ScriptlessMediaStatus(MusicManager* music, QObject* parent)
    : MediaStatus(parent), music_(music) {
    if (music_) connect(music_, &MusicManager::changed, this, &MediaStatus::changed);
}

std::optional<MediaControllerType> ScriptlessMediaStatus::currentSource() const {
    if (!music_ || !music_->controller()) return std::nullopt;
    return music_->controller()->type();
}

std::optional<QString> ScriptlessMediaStatus::unavailableReason(MediaControllerType type) const {
    if (type == MediaControllerType::nowPlaying) return std::nullopt;
    return noScriptsReason;
}

void ScriptlessMediaStatus::enablePageAccess() {
    outcome_ = {AccessKind::other, noScriptsMessage};
    emit changed();
}

} // namespace tw
