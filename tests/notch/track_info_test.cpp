/*
 * Checks when two tracks count as the same, when a track counts as empty, the stored texts of the
 * repeat modes and the labels for playback times. The equality test changes one field of a fixed
 * sample at a time and compares the result with a fresh sample.
 */
#include "feeds/track_info.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace tw {
namespace {

TrackInfo sampleTrack() {
    TrackInfo t = TrackInfo::empty(100);
    // The accented letter is the single code point U+00E9 here, so that a row below can compare it
    // with a plain e followed by the combining accent U+0301.
    t.title = QStringLiteral("Caf\u00e9");
    t.artist = QStringLiteral("Artist");
    t.album = QStringLiteral("Album");
    t.duration = 240;
    t.elapsed = 12;
    t.isPlaying = true;
    return t;
}

TEST(TrackInfo, EqualityIgnoresTimeAndPlayerButNotContent) {
    const auto art = std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32);
    // A second image object with the same pixels, to tell comparison by pointer from comparison by
    // content.
    const auto sameLookingArt = std::make_shared<const QImage>(*art);
    struct Case {
        const char* change;
        std::function<void(TrackInfo&)> apply;
        bool equal;
    };
    // Position, timestamp and player can change without making another track, so a progress update
    // alone leaves two values equal. Titles compare by what they spell, not by their code points,
    // but case still counts.
    const Case cases[] = {
        {"elapsed", [](TrackInfo& t) { t.elapsed = 99; }, true},
        {"timestamp", [](TrackInfo& t) { t.timestamp += 1000; }, true},
        {"bundle identifier", [](TrackInfo& t) { t.bundleIdentifier = QStringLiteral("org.player"); }, true},
        {"title in decomposed form", [](TrackInfo& t) { t.title = QStringLiteral("Cafe\u0301"); }, true},
        {"title case", [](TrackInfo& t) { t.title = QStringLiteral("CAF\u00c9"); }, false},
        {"artist", [](TrackInfo& t) { t.artist = QStringLiteral("Other"); }, false},
        {"album", [](TrackInfo& t) { t.album.clear(); }, false},
        {"playing", [](TrackInfo& t) { t.isPlaying = false; }, false},
        {"duration", [](TrackInfo& t) { t.duration = 241; }, false},
        {"shuffle", [](TrackInfo& t) { t.isShuffled = true; }, false},
        {"repeat", [](TrackInfo& t) { t.repeatMode = RepeatMode::one; }, false},
        {"artwork added", [&](TrackInfo& t) { t.artwork = art; }, false},
    };
    for (const Case& c : cases) {
        TrackInfo changed = sampleTrack();
        c.apply(changed);
        EXPECT_EQ(changed == sampleTrack(), c.equal) << c.change;
    }

    TrackInfo a = sampleTrack(), b = sampleTrack();
    a.artwork = art;
    b.artwork = art;
    EXPECT_EQ(a, b) << "one shared image";
    b.artwork = sameLookingArt;
    // Artwork is compared by its pointer, so an image that is loaded again makes the track
    // different even if it looks the same.
    EXPECT_NE(a, b) << "identical pixels, different image";

    TrackInfo live = sampleTrack();
    live.duration = std::nan("");
    const TrackInfo copy = live;
    // NaN is unequal to itself, so even an exact copy differs. Code that uses equality to spot
    // changes sees one every time while the duration is NaN.
    EXPECT_FALSE(live == copy) << "a NaN duration never compares equal";
}

TEST(TrackInfo, EmptyMeansNoTitleAndNoArtist) {
    TrackInfo t = TrackInfo::empty(42);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.timestamp, 42);
    EXPECT_FALSE(t.artwork);
    EXPECT_EQ(t.repeatMode, RepeatMode::off);
    // An album and a duration don't make a track; a title or an artist does.
    t.album = QStringLiteral("Only an album");
    t.duration = 10;
    EXPECT_TRUE(t.isEmpty());
    t.artist = QStringLiteral("Someone");
    EXPECT_FALSE(t.isEmpty());
}

TEST(TrackInfo, RepeatModeTexts) {
    EXPECT_EQ(allCases<RepeatMode>(), (std::vector{RepeatMode::off, RepeatMode::all, RepeatMode::one}));
    // Every mode has to survive the way to its stored text and back.
    for (RepeatMode mode : allCases<RepeatMode>()) EXPECT_EQ(optionFromRaw<RepeatMode>(rawValue(mode)), mode);
    EXPECT_EQ(rawValue(RepeatMode::all), "all");
    // Texts must match exactly: other case, a leading space or an empty text gives no mode, not a
    // default.
    for (const char* text : {"Off", "ALL", " one", ""})
        EXPECT_FALSE(optionFromRaw<RepeatMode>(QString::fromLatin1(text))) << text;
}

TEST(PlaybackTimestamp, Labels) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut off, not rounded, so 3599.99 stays at 59:59. Hours appear from 3600 on, as
    // in 3725 = 3600 + 2 * 60 + 5, which gives 1:02:05, and they run past a day: 90000 / 3600 is
    // 25. Negative, infinite and NaN times read as 0:00.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},         {0.999, "0:00"},     {59.9, "0:59"},       {65, "1:05"},
        {3599, "59:59"},     {3599.99, "59:59"},  {3600, "1:00:00"},    {3725, "1:02:05"},
        {90000, "25:00:00"}, {-1, "0:00"},        {-0.5, "0:00"},       {inf, "0:00"},
        {-inf, "0:00"},      {std::nan(""), "0:00"},
    };
    for (const auto& [seconds, label] : cases) EXPECT_EQ(playbackTimestamp(seconds), label) << seconds;
}

TEST(PlaybackTimestamp, HugeValuesGiveSomeLabel) {
    // These lie around and far beyond the largest 64-bit integer. The second literal rounds up to
    // 2^63 as a double, one past that limit, and converting such a value to an integer is
    // undefined in C++. The exact label doesn't matter, as long as there is one.
    for (double huge : {9.2e18, 9223372036854775807.0, 1e19, 1e300, std::numeric_limits<double>::max()})
        EXPECT_FALSE(playbackTimestamp(huge).isEmpty()) << huge;
}

} // namespace
} // namespace tw
