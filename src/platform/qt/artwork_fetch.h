#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tw {

// Artwork bytes behind the addresses players hand out: file, data and
// http(s) addresses only, at most `maximumBytes`, web downloads cut off
// after `timeoutMs`. Results, failures included, are kept for the last few
// addresses so a poll never fetches twice; a file's only while its
// modification time and size stay, since players rewrite one cover file
// for each track. The bytes are not decoded here.
class ArtworkFetch : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultMaximumBytes = 8 * 1024 * 1024;
    static constexpr int defaultTimeoutMs = 10000;

    explicit ArtworkFetch(qint64 maximumBytes = defaultMaximumBytes, int timeoutMs = defaultTimeoutMs,
                          QObject* parent = nullptr);
    ~ArtworkFetch() override;

    // The bytes when known: local and inline addresses are read at once;
    // a web address starts a download and gives none until `fetched` fires.
    // An empty array means the address gave nothing usable.
    std::optional<QByteArray> lookup(const QString& address);
    // Reads every file again at its next lookup, changed or not (a file
    // system's clock may be too coarse to tell a rewrite).
    void forgetFiles() {
        files_.clear();
        fileOrder_.clear();
    }

signals:
    // A download finished (or failed) and `lookup` now knows the answer.
    void fetched(const QString& address);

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
