#pragma once

#include "platform/location.h"
#include "platform/main_queue.h"

#include <QString>
#include <memory>

namespace tw {

class GlibThread;

// The locality of a coordinate from geocode-glib's Nominatim resolver, run
// on a GLib thread of its own. With an empty base address it uses the
// library's default service; another service (tests hand in a loopback
// address) needs a contact address, which Nominatim asks of its clients.
class GeocodeReverseGeocoder final : public ReverseGeocoder {
public:
    explicit GeocodeReverseGeocoder(MainQueue& queue, QString baseUrl = {},
                                    QString maintainerEmail = QStringLiteral("nobody@localhost"));
    ~GeocodeReverseGeocoder() override;

    void locality(const Coordinate& at, std::function<void(const QString&)> done) override;

private:
    MainQueue& queue_;
    QString baseUrl_;
    QString maintainerEmail_;
    // Answers after the geocoder is gone find this ended.
    Lifetime lifetime_;
    std::unique_ptr<GlibThread> thread_;
};

} // namespace tw
