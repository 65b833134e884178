#pragma once

#include "core/option_types.h"
#include "ui/view_host.h"

#include <functional>
#include <optional>

namespace tw {

class MusicManager;
class Settings;

// The player column of the open notch: the title and artist (scrolling when
// too long), the position scrubber with elapsed and remaining time (or a
// hint when the source reports no position) and the transport row; an empty
// state while nothing plays. It reads the playback owner's published track
// and position and calls its commands.
struct PlayerControls {
    // `openMediaSettings` opens the settings window on its media page (the
    // page-access hint's action).
    static ui::Node view(const ui::BuildContext& context, MusicManager& music, const Settings& settings,
                         std::function<void()> openMediaSettings = {});

    // The empty state's message for the chosen media source, given the type
    // of the source that reads (none without one).
    static QString emptyMessage(const Settings& settings, std::optional<MediaControllerType> reading);
};

} // namespace tw
