/*
 * Turns a coordinate into a town name on a GLib thread and posts the answer to the main queue.
 * locality() packs the callback into a heap Request and queues the lookup; resolved() later takes
 * the Request back on that thread, reads the town and posts it.
 */
#include "platform/geocode/geocode_reverse_geocoder.h"

#include "platform/gio/glib_thread.h"

// GLib's headers use "signals" as a name; Qt defines it as a keyword.
#pragma push_macro("signals")
#undef signals
#include <geocode-glib/geocode-glib.h>
#pragma pop_macro("signals")

namespace tw {

namespace {
struct Request {
    MainQueue* queue;
    // Guarded by the geocoder's lifetime.
    std::function<void(const QString&)> done;
};

void resolved(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the Request that locality() gave up as a raw pointer, so it is freed on return,
    // after a failed lookup too.
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    GError* error = nullptr;
    GeocodePlace* place = geocode_reverse_resolve_finish(GEOCODE_REVERSE(source), result, &error);
    // Stays empty when the lookup fails or the place has no town; done is posted either way.
    QString town;
    if (place) {
        if (const char* name = geocode_place_get_town(place)) town = QString::fromUtf8(name);
        g_object_unref(place);
    }
    if (error) g_error_free(error);
    // Releases the reference from creating the resolver in locality(), which had to last until the
    // answer came.
    g_object_unref(source);
    request->queue->post([done = std::move(request->done), town] { done(town); });
}
} // namespace

GeocodeReverseGeocoder::GeocodeReverseGeocoder(MainQueue& queue, QString baseUrl, QString maintainerEmail)
    : queue_(queue), baseUrl_(std::move(baseUrl)), maintainerEmail_(std::move(maintainerEmail)),
      thread_(std::make_unique<GlibThread>([] {})) {}

GeocodeReverseGeocoder::~GeocodeReverseGeocoder() = default;

void GeocodeReverseGeocoder::locality(const Coordinate& at, std::function<void(const QString&)> done) {
    auto* request = new Request{&queue_, lifetime_.guard(std::move(done))};
    const QByteArray base = baseUrl_.toUtf8();
    const QByteArray email = maintainerEmail_.toUtf8();
    // The lookup is started on the GLib thread because GIO delivers the result to the context that
    // is thread-default at the start.
    thread_->invoke([request, at, base, email] {
        GeocodeLocation* location = geocode_location_new(at.latitude, at.longitude, GEOCODE_LOCATION_ACCURACY_CITY);
        GeocodeReverse* reverse = geocode_reverse_new_for_location(location);
        g_object_unref(location);
        if (!base.isEmpty()) {
            GeocodeNominatim* backend = geocode_nominatim_new(base.constData(), email.constData());
            geocode_reverse_set_backend(reverse, GEOCODE_BACKEND(backend));
            g_object_unref(backend);
        }
        geocode_reverse_resolve_async(reverse, nullptr, resolved, request);
    });
}

} // namespace tw
