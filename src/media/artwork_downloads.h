#pragma once

#include "feeds/track_info.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace tw {

class ArtworkFetch;
class MainQueue;

// Fetches cover art by address for the scripted sources. `done` runs later
// on the main thread with the bytes, empty when the address gave nothing.
class ArtworkDownloads {
public:
    using Done = std::function<void(const QByteArray& bytes)>;
    virtual ~ArtworkDownloads() = default;
    virtual void fetch(const QString& address, Done done) = 0;
};

// Over the shared artwork fetch: only file, data and web addresses,
// size-capped, with a time-out.
class FetchArtworkDownloads final : public QObject, public ArtworkDownloads {
    Q_OBJECT
public:
    FetchArtworkDownloads(ArtworkFetch& fetch, MainQueue& queue);
    void fetch(const QString& address, Done done) override;

private:
    ArtworkFetch& fetch_;
    MainQueue& queue_;
    QHash<QString, std::vector<Done>> waiting_;
};

// The image in `bytes`, or none when they are not one; a larger one than
// the notch ever draws is decoded to that size, so a huge cover costs what
// is shown.
ArtworkRef decodeArtwork(const QByteArray& bytes);

} // namespace tw
