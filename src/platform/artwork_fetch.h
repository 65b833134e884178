#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

namespace tw {

// Artwork bytes behind the addresses players hand out (file, data and web
// addresses). The bytes are not decoded here.
class ArtworkFetch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ArtworkFetch() override = default;

    // The bytes when known: local and inline addresses are read at once;
    // a web address starts a download and gives none until `fetched` fires.
    // An empty array means the address gave nothing usable.
    virtual std::optional<QByteArray> lookup(const QString& address) = 0;
    // Reads every file again at its next lookup, changed or not (a file
    // system's clock may be too coarse to tell a rewrite).
    virtual void forgetFiles() = 0;

signals:
    // A download finished (or failed) and `lookup` now knows the answer.
    void fetched(const QString& address);
};

} // namespace tw
