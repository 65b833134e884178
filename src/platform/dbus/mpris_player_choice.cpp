/*
 * Picks the player to speak for by comparing play state, then preferred kind as read from the bus
 * name, then recency.
 */
#include "platform/dbus/mpris_player_choice.h"

#include <QStringList>
#include <tuple>

namespace tw {

PreferredPlayer kindOfPlayer(const QString& busName) {
    if (!busName.startsWith(mprisPlayerPrefix)) return PreferredPlayer::any;
    // A second instance of a player adds ".instance<something>" to its name.
    const QString name = busName.mid(mprisPlayerPrefix.size()).section(QLatin1Char('.'), 0, 0);
    if (name == QLatin1String("spotify")) return PreferredPlayer::spotify;
    static const QStringList browsers = {QStringLiteral("chromium"), QStringLiteral("chrome"),
                                         QStringLiteral("firefox"),  QStringLiteral("brave"),
                                         QStringLiteral("vivaldi"),  QStringLiteral("edge")};
    // The whole name must match, case included: "firefox.instance7" was cut to "firefox" and
    // counts, "firefox-esr" does not.
    if (browsers.contains(name)) return PreferredPlayer::browser;
    return PreferredPlayer::any;
}

QString choosePlayer(const std::vector<PlayerStanding>& players, PreferredPlayer preferred) {
    auto rank = [preferred](const PlayerStanding& p) {
        // Without the first test, a preference of any would favour players of unrecognised kind
        // over browsers.
        const bool ofKind = preferred != PreferredPlayer::any && kindOfPlayer(p.busName) == preferred;
        // Compared left to right: a playing firefox beats a paused spotify even when spotify is
        // preferred.
        return std::tuple(p.playing, ofKind, p.since);
    };
    const PlayerStanding* best = nullptr;
    // On a full tie the earlier entry stays.
    for (const PlayerStanding& player : players)
        if (!best || rank(player) > rank(*best)) best = &player;
    return best ? best->busName : QString();
}

} // namespace tw
