/*
 * Builds the player column afresh from the music manager's current track on each call of view(),
 * keeping no state of its own. An empty track ends early in the empty state; otherwise the title
 * and artist are followed by the scrubber or a hint, as hasTiming() decides, and then the
 * transport row. Commands flow back through callbacks that hold a pointer to the MusicManager, so
 * it has to outlive the nodes built here. Moving the slider changes just the displayed position;
 * the playing source is told once, when the scrub ends.
 */
#include "views/player/player_controls.h"

#include "core/settings.h"
#include "media/music_manager.h"
#include "ui/marquee.h"
#include "views/controls/hover_button.h"
#include "views/controls/notch_slider.h"
#include "views/controls/tones.h"

#include <cmath>

namespace tw {

using namespace ui;

namespace {

// A source may report no usable length: NaN, infinity, zero and negative values all count as no
// timing. view() picks the scrubber or the hint by this test, so the slider range and the
// remaining time are computed from a finite, positive duration.
bool hasTiming(const TrackInfo& track) { return std::isfinite(track.duration) && track.duration > 0; }

// The message depends on both the setting and the source that reads. Without a controller
// std::nullopt is passed, and emptyMessage() then names the chosen source alone.
Node emptyState(const MusicManager& music, const Settings& settings) {
    TextStyle message = textStyle(11);
    message.wraps = true;
    FlexFrame tall;
    tall.maxHeight = infinity;
    return vstack({text(QStringLiteral("Nothing playing"), textStyle(14, QFont::DemiBold), whiteAt(0.85)),
                   text(PlayerControls::emptyMessage(settings, music.controller() ? std::optional(music.controller()->type())
                                                                                  : std::nullopt),
                        message, whiteAt(0.5))
                       .testTag("player.emptyMessage")},
                  4, 0)
        .frame(tall)
        .testTag("player.empty");
}

// Takes the scrubber's place in the column for a track without timing. The result has three forms:
// blank space, a clickable hint for a browser source, or a plain note for other sources and for no
// source.
Node noTimingHint(MusicManager& music, const Settings& settings, const std::function<void()>& openMediaSettings) {
    // With the hint switched off a transparent strip 20 high stays, so the transport row does not
    // move up against the artist line.
    if (!settings.get(key::showPageAccessHint)) return color(Qt::transparent).frame(std::nullopt, 20).testTag("player.hintSpace");
    const MediaController* source = music.controller();
    if (source && source->type() == MediaControllerType::browser) {
        return hstack({symbol(QStringLiteral("info.circle"), 9),
                       text(QStringLiteral("Turn on page access for progress"), textStyle(9)),
                       symbol(QStringLiteral("chevron.right"), 7, QFont::Bold)},
                      4)
            .foreground(whiteAt(0.4))
            .padding(QMarginsF(0, 6, 0, 6))
            .button([openMediaSettings] {
                // The callback defaults to an empty std::function in view(), and calling an empty
                // one throws, hence the test.
                if (openMediaSettings) openMediaSettings();
            })
            .testTag("player.pageAccessHint");
    }
    // Page access would not help here, so this text has no button.
    return text(QStringLiteral("No position reported"), textStyle(9), whiteAt(0.4))
        .padding(QMarginsF(0, 6, 0, 6))
        .testTag("player.noPosition");
}

// The colour is worked out on each build, so a change of artwork or accent shows with the next
// one.
QColor sliderColor(const MusicManager& music, const Settings& settings) {
    switch (settings.get(key::sliderColor)) {
    case SliderColorEnum::white: return Qt::white;
    case SliderColorEnum::albumArt: return music.artworkColor();
    case SliderColorEnum::accent: return settings.effectiveAccentColor();
    }
    // Reached when the stored value matches none of the enumerators; the switch has no default, so
    // a compiler can still warn about a new one.
    return Qt::white;
}

// Expects a track that passed hasTiming(). The callbacks capture the manager's pointer and not the
// track reference, so they act on the state at the time of the gesture.
Node scrubber(const BuildContext& context, MusicManager& music, const Settings& settings) {
    const TrackInfo& track = music.track();
    MusicManager* m = &music;
    NotchSlider slider;
    slider.value = music.displayedElapsed();
    slider.lower = 0;
    // Keeps the range at least one second wide: a track of 0.4 s gets the range 0 to 1, so a
    // position can be divided by it. The time labels still use the real duration.
    slider.upper = std::max(track.duration, 1.0);
    slider.color = sliderColor(music, settings);
    slider.height = 4;
    slider.isEnabled = hasTiming(track);
    slider.accessibleName = QStringLiteral("Position");
    slider.shownValue = playbackTimestamp(music.displayedElapsed()) + QStringLiteral(" of ") + playbackTimestamp(track.duration);
    // Called for each step of a drag. It does not reach the source, which would otherwise get a
    // seek for each pointer move.
    slider.setValue = [m](double v) { m->setDisplayedElapsed(v); };
    // While scrubbing the owner stops advancing the position, so the fill
    // follows the pointer alone and the one seek goes out on release.
    slider.onEditingChanged = [m](bool editing) {
        // The flag is set for both the start and the end of a scrub, before the early return, so
        // the manager is released from scrubbing even when no controller is left to seek.
        m->setScrubbing(editing);
        if (editing) return;
        // Read once, before the seek, so that the source and the display receive the same position
        // whatever the seek does to the displayed one.
        const double v = m->displayedElapsed();
        if (MediaController* source = m->controller()) source->seek(v);
        m->setDisplayedElapsed(v);
    };

    TextStyle time = textStyle(9);
    // Digits of equal width keep the labels from jittering as the seconds change.
    time.monospacedDigits = true;
    const double elapsed = music.displayedElapsed();
    // The displayed position can run past the reported length: at 185 s of a 180 s track this
    // gives 0 and not -5.
    const double remaining = std::max(track.duration - elapsed, 0.0);
    return vstack({slider.view(context, QStringLiteral("player.scrubber")).frame(std::nullopt, 12),
                   hstack({text(playbackTimestamp(elapsed), time, whiteAt(0.45)).testTag("player.elapsed"), spacer(),
                           text(playbackTimestamp(remaining), time, whiteAt(0.45)).testTag("player.remaining")},
                          8)},
                  2)
        .padding(QMarginsF(0, 2, 0, 0));
}

Node transport(const BuildContext& context, MusicManager& music, const Settings& settings) {
    const TrackInfo& track = music.track();
    const bool extras = settings.get(key::showShuffleAndRepeat);
    const QColor accent = settings.effectiveAccentColor();
    MusicManager* m = &music;
    // Captures by reference, which holds because it is called only within this function; the
    // actions it receives outlive the call and therefore capture m by value.
    const auto button = [&](const char* key, const QString& name, const QString& does, double size, double padding,
                            std::function<void()> action, bool active = false,
                            std::optional<QString> badge = std::nullopt, bool toggles = false,
                            const QString& described = {}) {
        // The accent colour marks a mode that is on, and white serves the rest. The toggles flag
        // is passed for shuffle and repeat alone, as play and pause swap their icon and name
        // instead.
        return HoverButton{name,  size, padding, active, active ? accent : QColor(Qt::white), std::move(badge),
                           std::move(action), does, toggles, described}
            .view(context, QString::fromLatin1(key));
    };
    const Node shuffle = when(extras, button("player.shuffle", QStringLiteral("shuffle"), QStringLiteral("Shuffle"), 12, 5,
                                             [m] { m->toggleShuffle(); }, track.isShuffled, std::nullopt, true));
    // Three modes share one button. Off is white without a badge, all is accented and described as
    // "All tracks", and one is accented with the badge "1" and described as "One track", so the
    // two active modes can be told apart by sight and by a screen reader.
    const Node repeat =
        when(extras, button("player.repeat", QStringLiteral("arrow.2.squarepath"), QStringLiteral("Repeat"), 12, 5,
                            [m] { m->cycleRepeat(); }, track.repeatMode != RepeatMode::off,
                            track.repeatMode == RepeatMode::one ? std::optional<QString>(QStringLiteral("1"))
                                                                : std::nullopt,
                            true,
                            track.repeatMode == RepeatMode::one   ? QStringLiteral("One track")
                            : track.repeatMode == RepeatMode::all ? QStringLiteral("All tracks")
                                                                  : QString()));
    // The spacers on both sides hold the three playback buttons in the middle. Shuffle and repeat
    // depend on the same setting, so the row stays balanced when they are hidden.
    return hstack({shuffle, spacer(),
                   button("player.previous", QStringLiteral("backward.fill"), QStringLiteral("Previous track"), 14, 6,
                          [m] { m->previousTrack(); }),
                   button("player.playPause", track.isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                          track.isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"), 18, 7,
                          [m] { m->togglePlayPause(); }),
                   button("player.next", QStringLiteral("forward.fill"), QStringLiteral("Next track"), 14, 6,
                          [m] { m->nextTrack(); }),
                   spacer(), repeat},
                  2)
        .testTag("player.transport");
}

} // namespace

// The chosen source and the reading one can differ. Browser chosen and nowPlaying reading gives
// "in a browser tab or any media player", while browser chosen with another reader or none names
// just the chosen source.
QString PlayerControls::emptyMessage(const Settings& settings, std::optional<MediaControllerType> reading) {
    const MediaControllerType chosen = settings.get(key::mediaController);
    // The now-playing service speaks for any media player, the chosen kind
    // first: what the user can start is any of them.
    if (reading == MediaControllerType::nowPlaying) {
        // The last two kinds leave the switch for the general sentence, since neither adds a name
        // to put before "any media player".
        switch (chosen) {
        case MediaControllerType::browser:
            return QStringLiteral("Start playing something in a browser tab or any media player.");
        case MediaControllerType::spotify: return QStringLiteral("Start playing something in Spotify or any media player.");
        case MediaControllerType::nowPlaying:
        case MediaControllerType::appleMusic: break;
        }
        return QStringLiteral("Start playing something in any media player.");
    }
    return QStringLiteral("Start playing something in ") + rawValue(chosen) + QLatin1Char('.');
}

Node PlayerControls::view(const BuildContext& context, MusicManager& music, const Settings& settings,
                          std::function<void()> openMediaSettings) {
    FlexFrame wide;
    wide.maxWidth = infinity;
    wide.alignment = align::leading;
    const TrackInfo& track = music.track();
    // Returned before the marquees and the transport row are built, so an empty track offers no
    // playback buttons. The frame and the "player" tag match the full column's.
    if (track.isEmpty()) return vstack({emptyState(music, settings)}, 6, 0).frame(wide).testTag("player");

    MarqueeStyle title;
    title.text = textStyle(14, QFont::DemiBold);
    MarqueeStyle artist;
    artist.text = textStyle(12);
    artist.color = whiteAt(0.6);
    return vstack({marquee(context, QStringLiteral("player.title"), track.title, title),
                   marquee(context, QStringLiteral("player.artist"), track.artist, artist),
                   hasTiming(track) ? scrubber(context, music, settings)
                                    : noTimingHint(music, settings, openMediaSettings),
                   transport(context, music, settings)},
                  6, 0)
        .frame(wide)
        .testTag("player");
}

} // namespace tw
