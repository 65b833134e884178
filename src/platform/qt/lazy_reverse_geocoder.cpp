/*
 * Loads the geocoding module on request and passes each question to the geocoder it made, or to
 * the built-in fallback when there is none.
 */
#include "platform/qt/lazy_reverse_geocoder.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<ReverseGeocoder> loadGeocodeModule(const QString& folder, MainQueue& queue, QString* error) {
    return makeFromModule<ReverseGeocoder>(folder, geocodeModuleName, geocodeModuleEntry, error, &queue);
}

void LazyReverseGeocoder::locality(const Coordinate& at, std::function<void(const QString&)> done) {
    if (!tried_) {
        // One attempt only: after a failure, later questions go straight to fallback_.
        tried_ = true;
        if (load_) loaded_ = load_();
    }
    (loaded_ ? static_cast<ReverseGeocoder&>(*loaded_) : fallback_).locality(at, std::move(done));
}

} // namespace tw
