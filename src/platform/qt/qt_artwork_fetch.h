#pragma once

#include "platform/artwork_fetch.h"
#include "platform/http_client.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>

namespace tw {

// File and data addresses read here, http(s) addresses downloaded through
// `web` (without one they give nothing), at most `maximumBytes`.
// Results, failures included, are kept for the last few addresses so a poll
// never fetches twice; a file's only while its modification time and size
// stay, since players rewrite one cover file for each track.
class QtArtworkFetch final : public ArtworkFetch {
    Q_OBJECT
public:
    static constexpr qint64 defaultMaximumBytes = 8 * 1024 * 1024;

    explicit QtArtworkFetch(std::unique_ptr<HttpClient> web = nullptr, qint64 maximumBytes = defaultMaximumBytes,
                            QObject* parent = nullptr);
    ~QtArtworkFetch() override;

    std::optional<QByteArray> lookup(const QString& address) override;
    void forgetFiles() override {
        files_.clear();
        fileOrder_.clear();
    }

private:
    // What a file held when it had this modification time and size.
    struct FileRead {
        qint64 modified = 0; // ms since the epoch
        qint64 size = 0;
        QByteArray bytes;
    };

    QByteArray readFile(const QString& path);
    void remember(const QString& address, const QByteArray& bytes);
    void startDownload(const QString& address);
    void finishDownload(const QString& address, const HttpResponse& response);

    qint64 maximumBytes_;
    QHash<QString, QByteArray> cache_;
    QStringList order_;
    QSet<QString> pending_;
    QHash<QString, FileRead> files_; // by path
    QStringList fileOrder_;
    // Last, so that no answer of its comes while the rest goes.
    std::unique_ptr<HttpClient> web_;
};

// The payload of a "data:" address, or none when it is not one or is malformed.
std::optional<QByteArray> decodeDataAddress(const QString& address);

} // namespace tw
