#pragma once

#include "platform/location.h"

namespace tw {

// No reverse geocoding on this system: every answer is empty.
class UnavailableReverseGeocoder final : public ReverseGeocoder {
public:
    void locality(const Coordinate&, std::function<void(const QString&)>) override {}
};

} // namespace tw
