#pragma once

#include <vector>

namespace tw {

class NotchViewModel;

// Every notch view model that a window shows, and the one under the pointer.
// The window manager implements it; services announce through it.
class ViewModelDirectory {
public:
    virtual ~ViewModelDirectory() = default;
    virtual std::vector<NotchViewModel*> viewModels() const = 0;
    virtual NotchViewModel* activeViewModel() const = 0;
};

} // namespace tw
