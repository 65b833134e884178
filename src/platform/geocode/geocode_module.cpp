// The entry point of the geocoding module, the one symbol it exports.
#include "platform/geocode/geocode_reverse_geocoder.h"
#include "platform/qt/lazy_reverse_geocoder.h"

extern "C" Q_DECL_EXPORT tw::ReverseGeocoder* tarnwick_make_reverse_geocoder(tw::MainQueue* queue) {
    return new tw::GeocodeReverseGeocoder(*queue);
}
