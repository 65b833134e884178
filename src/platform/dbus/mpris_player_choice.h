#pragma once

#include "platform/now_playing.h"

#include <QString>
#include <vector>

namespace tw {

// What every MPRIS player's bus name starts with.
inline const QString mprisPlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");

// The kind of player a bus name belongs to, from the name the player gives
// itself: "org.mpris.MediaPlayer2.spotify",
// "org.mpris.MediaPlayer2.firefox.instance_1_23", …
PreferredPlayer kindOfPlayer(const QString& busName);

// What the choice of a player goes by.
struct PlayerStanding {
    QString busName;
    bool playing = false;
    // When it last started or stopped playing, or appeared: larger is later.
    quint64 since = 0;
};

// The player to speak for; empty when there is none. One that plays always
// outranks one that does not, so a paused browser tab never holds the notch
// while music plays. Among those that play: the preferred kind, then the
// one that started last; among the rest: the preferred kind, then the one
// seen last.
QString choosePlayer(const std::vector<PlayerStanding>& players, PreferredPlayer preferred);

} // namespace tw
