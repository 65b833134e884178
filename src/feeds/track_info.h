#pragma once

#include "core/option_types.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

// Stored and compared by these texts: rawValue, optionFromRaw<RepeatMode>, allCases<RepeatMode>.
enum class RepeatMode { off, all, one };
template <> struct OptionTexts<RepeatMode> {
    static constexpr std::pair<RepeatMode, const char*> table[] = {
        {RepeatMode::off, "off"}, {RepeatMode::all, "all"}, {RepeatMode::one, "one"}};
};

// Cover art is shared between copies of a track; equality compares the
// object, never the pixels.
using ArtworkRef = std::shared_ptr<const QImage>;

// One reading of what a player is playing.
struct TrackInfo {
    QString title;
    QString artist;
    QString album;
    ArtworkRef artwork;
    double duration = 0; // 0 when the source has no length (live streams)
    double elapsed = 0;  // position at `timestamp`
    bool isPlaying = false;
    bool isShuffled = false;
    RepeatMode repeatMode = RepeatMode::off;
    std::optional<QString> bundleIdentifier;
    bool canRaise = false; // the source can bring the playing application forward
    double timestamp = 0; // wall seconds since epoch when `elapsed` was sampled

    // The empty track, stamped with the given wall time.
    static TrackInfo empty(double now);

    // Nothing is playing when neither title nor artist is known.
    bool isEmpty() const { return title.isEmpty() && artist.isEmpty(); }

    // Position, timestamp and the playing application are left out so that
    // the passing of playing time never makes two readings of one track differ.
    bool operator==(const TrackInfo& other) const;
};

// Case-sensitive, but canonically equivalent texts (NFC vs NFD) are equal.
bool canonicallyEqual(const QString& a, const QString& b);

// The player's time label: "m:ss" below an hour, "h:mm:ss" from there on.
// Anything that is not a finite, non-negative number reads as "0:00".
QString playbackTimestamp(double seconds);

// Artwork sizes and corner radii of the player (opened) and beside the
// collapsed notch (closed).
struct MusicPlayerImageSizes {
    static constexpr QSizeF openedSize() { return {90, 90}; }
    static constexpr QSizeF closedSize() { return {20, 20}; }
    static constexpr double openedCornerRadiusInset = 13;
    static constexpr double closedCornerRadiusInset = 4;
    // Artwork is decoded to fit this many pixels a side: the opened size on
    // a screen of three device pixels a point, grown by its hover.
    static constexpr int decodedPixels = 280;
};

} // namespace tw
