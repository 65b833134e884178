#pragma once

#include "feeds/notch_announcements.h"

#include <vector>

namespace tw {

class NotchViewModel;

// Every notch view model that a window shows, and the one under the pointer,
// for the callers that drive the notches themselves. The window manager
// implements it; services see only the announcements.
class ViewModelDirectory : public NotchAnnouncements {
public:
    virtual std::vector<NotchViewModel*> viewModels() const = 0;
    virtual NotchViewModel* activeViewModel() const = 0;

    std::vector<NotchAnnouncer*> notches() const override;
};

} // namespace tw
