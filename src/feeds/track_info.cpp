#include "feeds/track_info.h"

#include "core/number_text.h"

#include <cmath>
#include <limits>

namespace tw {

TrackInfo TrackInfo::empty(double now) {
    TrackInfo track;
    track.timestamp = now;
    return track;
}

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool TrackInfo::operator==(const TrackInfo& other) const {
    return canonicallyEqual(title, other.title) && canonicallyEqual(artist, other.artist) &&
           canonicallyEqual(album, other.album) && isPlaying == other.isPlaying && duration == other.duration &&
           isShuffled == other.isShuffled && repeatMode == other.repeatMode && artwork == other.artwork;
}

QString playbackTimestamp(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("0:00");
    // Beyond 2^63 the value no longer fits a whole number; such lengths are
    // nonsense anyway, so they are shown at the largest one that fits.
    constexpr double limit = 9223372036854775807.0;
    const qint64 s = seconds >= limit ? std::numeric_limits<qint64>::max() : static_cast<qint64>(seconds);
    return clockDuration(s);
}

} // namespace tw
