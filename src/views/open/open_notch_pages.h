#pragma once

#include "views/content_view.h"
#include "views/open/open_notch_view.h"

#include <functional>

namespace tw {

class CalendarManager;
class ClipboardManager;
class FocusManager;
class MusicManager;
class NotchContentWidget;
class ReadoutSources;
class ShelfPane;
class WebcamManager;

// The services behind the open notch's tabs, as the app above the views
// hands them down.
struct OpenNotchServices {
    MusicManager& music;
    FocusManager& focus;
    // The same readings the collapsed notch shows (samples in the previews).
    ReadoutSources& readouts;
    ShelfPane& shelfPane;
    // Made after the first panels, or never: asked again for each content.
    std::function<ClipboardManager*()> clipboard;
    std::function<CalendarManager*()> calendar;
    // Made on first use, by the first content that shows a mirror.
    std::function<WebcamManager&()> camera;
    // The gear and the player's hint.
    std::function<void()> openSettings;
    // The game lives above the views: its page for one content, whose
    // geometry maps the board's pointer to the screen.
    std::function<ContentBuilder(NotchContentWidget& content)> gamePage;
};

// Every tab's page of one panel's open notch. `content` follows the
// services that only some pages show (the history, the camera).
OpenNotchParts openNotchPages(const OpenNotchServices& services, NotchContentWidget& content);

} // namespace tw
