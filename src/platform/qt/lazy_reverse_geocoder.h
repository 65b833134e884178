#pragma once

#include "platform/location.h"
#include "platform/main_queue.h"
#include "platform/unavailable/unavailable_reverse_geocoder.h"

#include <QString>
#include <memory>

namespace tw {

// geocode-glib (and libsoup behind it) lives in a module of its own, loaded
// on the first question: most sessions never show a place name.
inline constexpr char geocodeModuleName[] = "tarnwick-geocode";
inline constexpr char geocodeModuleEntry[] = "tarnwick_make_reverse_geocoder";

// Loads the module from `folder` and makes its geocoder; null, with the
// reason in `error`, when the module is missing or is not ours.
std::unique_ptr<ReverseGeocoder> loadGeocodeModule(const QString& folder, MainQueue& queue, QString* error = nullptr);

// A reverse geocoder made by `load` on its first question; when `load`
// gives nothing, it answers as a system without one does.
class LazyReverseGeocoder final : public ReverseGeocoder {
public:
    using Loader = std::function<std::unique_ptr<ReverseGeocoder>()>;
    explicit LazyReverseGeocoder(Loader load) : load_(std::move(load)) {}

    void locality(const Coordinate& at, std::function<void(const QString&)> done) override;

private:
    UnavailableReverseGeocoder fallback_;
    Loader load_;
    bool tried_ = false;
    std::unique_ptr<ReverseGeocoder> loaded_;
};

} // namespace tw
