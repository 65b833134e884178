#pragma once

#include "views/open/open_notch_pages.h"

namespace tw {

class ClosedNotchSources;
class MainQueue;
class NotchViewModel;
class Settings;
class ShelfManager;

// What a notch panel's content shows: the collapsed notch's sources and the
// open notch's services.
struct NotchContentServices {
    Settings& settings;
    MainQueue& queue;
    ShelfManager& shelf;
    ClosedNotchSources& closedSources;
    OpenNotchServices open;
};

// One panel's content, rebuilt whenever a service it shows changes.
NotchContentWidget* makeNotchContent(NotchViewModel& viewModel, const NotchContentServices& services);

} // namespace tw
