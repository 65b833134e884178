#pragma once

#include "platform/artwork_fetch.h"

#include <QHash>
#include <QSet>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

namespace tw {

// Over Qt's file and network access: file, data and http(s) addresses
// only, at most `maximumBytes`, web downloads cut off after `timeoutMs`.
// Results, failures included, are kept for the last few addresses so a poll
// never fetches twice; a file's only while its modification time and size
// stay, since players rewrite one cover file for each track.
class QtArtworkFetch final : public ArtworkFetch {
    Q_OBJECT
public:
    static constexpr qint64 defaultMaximumBytes = 8 * 1024 * 1024;
    static constexpr int defaultTimeoutMs = 10000;

    explicit QtArtworkFetch(qint64 maximumBytes = defaultMaximumBytes, int timeoutMs = defaultTimeoutMs,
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
    void finishDownload(QNetworkReply* reply, const QString& address);

    qint64 maximumBytes_;
    int timeoutMs_;
    QNetworkAccessManager* network_ = nullptr;
    QHash<QString, QByteArray> cache_;
    QStringList order_;
    QSet<QString> pending_;
    QHash<QString, FileRead> files_; // by path
    QStringList fileOrder_;
};

// The payload of a "data:" address, or none when it is not one or is malformed.
std::optional<QByteArray> decodeDataAddress(const QString& address);

} // namespace tw
