#pragma once

#include "notch/view_model_directory.h"

namespace tw::test {

// The view models a test made, in order; the first is the active one.
class ListedViewModels final : public ViewModelDirectory {
public:
    std::vector<NotchViewModel*> viewModels() const override { return list; }
    NotchViewModel* activeViewModel() const override { return list.empty() ? nullptr : list.front(); }
    std::vector<NotchViewModel*> list;
};

} // namespace tw::test
