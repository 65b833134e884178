#pragma once

#include "platform/defaults_store.h"
#include "platform/main_queue.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>

#include <functional>
#include <optional>

namespace tw {

// The defaults store as one JSON object in a file: booleans, numbers, texts
// and arrays as JSON, a data value as {"$data": "<base64>"}. Writes are
// read-modify-write under a lock file and replace the file atomically, so two
// processes writing different keys never lose one; reads notice changes that
// another process made on disk.
//
// The parsed object is kept and read again only when the file's identity,
// size or modification time changed. With a queue, writes arriving within
// `coalesceDelay` of the first unwritten one go to disk together in one
// write; `flush()` (and the destructor) write what is still waiting. Without
// a queue every write goes to disk at once.
//
// A file that is not a JSON object is renamed aside and the store starts
// empty; a file that cannot be read is never replaced: it reads as empty and
// writes fail, each reported through `report`.
class JsonDefaultsStore final : public DefaultsStore {
public:
    static constexpr Seconds coalesceDelay = 0.5;
    using Report = std::function<void(const QString& message)>;

    explicit JsonDefaultsStore(QString filePath, MainQueue* queue = nullptr, Report report = {});
    ~JsonDefaultsStore() override;

    // $XDG_CONFIG_HOME/tarnwick/defaults.json
    static QString standardPath();

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void removeKeys(const QStringList& keys) override;

    // Writes the changes still waiting; true when nothing is left waiting.
    bool flush();
    bool hasPendingWrites() const;

    const QString& filePath() const { return path_; }

    static QJsonValue toJson(const QVariant& value);
    static QVariant fromJson(const QJsonValue& value);

private:
    struct Stamp {
        bool exists = false;
        // The file (or its folder) is there but cannot be looked at.
        bool unreadable = false;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        // A change of mode alone moves only this one.
        qint64 ctimeNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    enum class Read { ok, broken, unreadable };
    struct Loaded {
        Read status = Read::ok;
        QJsonObject object;
        QString error;
    };

    Stamp stampOnDisk() const;
    Loaded readFile() const;
    void refreshIfChanged() const;
    // Takes the file as it is on disk now (the lock file held by the caller
    // when `mayRename`): a broken one is renamed aside first.
    void load(bool mayRename) const;
    void setAside() const;
    // False, reported, while the file cannot be read.
    bool writable() const;
    void refuseWrite() const;
    void change(const QString& key, const QVariant& value);
    void scheduleFlush();
    bool writeLocked();
    void reportOnce(const QString& message) const;

    QString path_;
    MainQueue* queue_;
    Report report_;
    mutable QMutex mutex_;
    // The file's object as last read or written, and the stamp it had then.
    mutable QJsonObject disk_;
    mutable std::optional<Stamp> diskStamp_;
    mutable bool unreadable_ = false;
    mutable QString lastReport_;
    // Our changes not yet on disk; an invalid value removes the key.
    QHash<QString, QVariant> pending_;
    TimerToken flushTimer_;
};

} // namespace tw
