#pragma once

#include "platform/defaults_store.h"
#include "platform/linux/settings_file_reader.h"
#include "platform/main_queue.h"

#include <QHash>
#include <QJsonObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tw {

// The defaults store as one JSON object in a file: booleans, numbers, texts
// and arrays as JSON, a data value as {"$data": "<base64>"}; a list's texts
// may also be given as QJsonValue strings. Writes are read-modify-write under
// a lock file and replace the file atomically, so two processes writing
// different keys never lose one; reads notice changes that another process
// made on disk.
//
// The parsed object is kept and read again only when the file's identity,
// size or modification time changed. With a queue, writes arriving within
// `coalesceDelay` of the first unwritten one go to disk together, written
// on a thread of the store's own so the caller never waits for the disk;
// `flush()` (and the destructor) wait for that and write what is still
// waiting. Without a queue every write goes to disk at once.
//
// A file that does not parse may be one an editor is saving in place: the
// store keeps the object it read last, writes nothing, and looks again once
// the file has been quiet for `settleDelay`. Only a file that still does not
// parse then is renamed aside; the store goes on with the object it had and
// writes it back. A file that cannot be read is never replaced: it reads as
// empty and writes fail, each reported through `report`.
//
// A file that parses once its bytes that are not UTF-8 are read as U+FFFD
// is read so, every key kept, and the keys whose values held such bytes are
// reported; so is a value that parses but cannot be read (a number beyond a
// double), which reads as absent. Both go back into the file byte for byte
// until they are written anew.
//
// A large list of texts is not decoded: its texts stay the file's bytes,
// handed out as such by `texts`, and the list goes back into the file as it
// stands until it is changed. A list given back as `StoredText`s is kept so
// and written from their bytes.
//
// A write counts only when every byte reached the disk under the new name;
// a short or refused one leaves the file as it was and the changes waiting.
// They are tried again on a timer that backs off while the write fails, and
// the reason is kept (`saveFailure`) and reported until a write succeeds.
class JsonDefaultsStore final : public DefaultsStore {
public:
    static constexpr Seconds coalesceDelay = 0.5;
    static constexpr Seconds settleDelay = 1.0;
    // A write that failed is tried again after this, then after twice as
    // long each time, up to the last delay, while changes wait.
    static constexpr Seconds firstRetryDelay = 1.0;
    static constexpr Seconds lastRetryDelay = 60.0;
    using Report = std::function<void(const QString& message)>;

    // The file read on a thread of its own, begun before the store is made,
    // so that a start reads a large file while it connects to the display.
    // The store made on the same path takes it as its first look at the
    // file, unless the file changed since the read began.
    class ReadAhead {
    public:
        explicit ReadAhead(QString filePath);
        ~ReadAhead();
        ReadAhead(const ReadAhead&) = delete;
        ReadAhead& operator=(const ReadAhead&) = delete;
        // Until the read is done.
        void wait();

    private:
        friend class JsonDefaultsStore;
        struct Done;
        QString path_;
        std::unique_ptr<Done> done_;
        std::thread reader_;
    };

    explicit JsonDefaultsStore(QString filePath, MainQueue* queue = nullptr, Report report = {},
                               std::unique_ptr<ReadAhead> readAhead = {});
    ~JsonDefaultsStore() override;

    // $XDG_CONFIG_HOME/tarnwick/defaults.json
    static QString standardPath();

    QVariant value(const QString& key) const override;
    // The value as JSON (null when there is none), shared with the parsed
    // object, so a large text is neither converted nor copied.
    QJsonValue jsonValue(const QString& key) const;
    std::optional<StoredTexts> texts(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void removeKeys(const QStringList& keys) override;

    // Waits for a write under way and writes the changes still waiting (a
    // file that does not parse gets its quiet second first); true when
    // nothing is left waiting.
    bool flush();
    // Changes not yet on disk, also while they are being written.
    bool hasPendingWrites() const;

    const QString& filePath() const { return path_; }

    // Why the last write failed ("no space left on device"), while changes
    // wait for a write that succeeds; none otherwise.
    std::optional<QString> saveFailure() const override;
    // Called on the main thread whenever `saveFailure` changes; the store
    // must have a queue.
    void observeSaveFailure(std::function<void()> observer);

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
    // Values as the file holds them, by key, where they are not UTF-8 or
    // cannot be read.
    using KeptValues = QHash<QString, QByteArray>;
    struct Loaded {
        Read status = Read::ok;
        QJsonObject object;
        // Why it is broken or unreadable.
        QString error;
        KeptValues kept;
        StoredLists lists;
        // What the log says of the kept values.
        QStringList notices;
    };
    using Changes = QHash<QString, QVariant>;
    // What one write starts from.
    struct Batch {
        Changes changes;
        QJsonObject base;
        KeptValues kept;
        StoredLists lists;
        std::optional<Stamp> baseStamp;
        // What killed writes left was removed.
        bool swept = false;
    };
    struct Outcome {
        enum Kind { written, broken, unreadable, failed } kind = failed;
        QJsonObject object;
        Stamp stamp;
        QString error;
        KeptValues kept;
        StoredLists lists;
    };

    static Stamp stampOf(const QString& path);
    static Loaded readFileAt(const QString& path);
    Stamp stampOnDisk() const { return stampOf(path_); }
    Loaded readFile() const { return readFileAt(path_); }
    // The caller holds `mutex_` in all of these.
    void refreshIfChanged() const;
    // The value on disk, a stored list's decoded once.
    QJsonValue diskValue(const QString& key) const;
    void forgetDisk() const;
    void load() const;
    void take(const Loaded& loaded, const Stamp& stamp) const;
    void awaitQuiet() const;
    void settle();
    void setAsideBroken() const;
    bool setAside(const QString& reason) const;
    bool writable() const;
    void refuseWrite() const;
    void change(const QString& key, const QVariant& value);
    void scheduleFlush() const;
    void requestWrite() const;
    bool canWrite() const;
    Batch takeBatch() const;
    Outcome writeBatch(const Batch& batch) const;
    void publish(Outcome outcome) const;
    void sweepLeftWrites() const;
    void settleHere(std::unique_lock<std::mutex>& lock);
    void reportOnce(const QString& message) const;
    void saveFailed(const QString& reason) const;
    void savedAgain() const;
    void retryLater() const;
    void onMainThread(std::function<void()> work) const;
    // Without `mutex_` held.
    void tellSaveFailureChanged() const;
    void runWriter();

    QString path_;
    MainQueue* queue_;
    Report report_;
    mutable std::mutex mutex_;
    // Taken by the first look at the file.
    mutable std::unique_ptr<ReadAhead> readAhead_;
    // The file's object as last read or written: the last good one, kept
    // while a file that does not parse settles.
    mutable QJsonObject disk_;
    // Its values that are not UTF-8, as they stand in the file.
    mutable KeptValues diskKept_;
    // Its lists of texts held as the file's bytes (or as given); not in `disk_`.
    mutable StoredLists diskLists_;
    // Those of them read as values.
    mutable QHash<QString, QJsonValue> diskListValues_;
    // What the log said of the file's kept values.
    mutable QStringList diskNotices_;
    // The stamp the file had when it was last looked at.
    mutable std::optional<Stamp> diskStamp_;
    mutable bool unreadable_ = false;
    // The file did not parse when last looked at; not yet called broken.
    mutable bool unsettled_ = false;
    mutable Stamp settleStamp_;
    // A broken file was set aside: write `disk_` back even with no changes.
    mutable bool rewrite_ = false;
    mutable QString lastReport_;
    // Our changes not yet on disk; an invalid value removes the key.
    mutable Changes pending_;
    // The changes the writer thread is putting on disk now.
    mutable Changes inFlight_;
    mutable bool writing_ = false;
    mutable bool swept_ = false;
    mutable TimerToken flushTimer_;
    mutable TimerToken settleTimer_;
    mutable TimerToken retryTimer_;
    mutable Seconds retryDelay_ = firstRetryDelay;
    mutable std::optional<QString> saveFailure_;
    std::function<void()> saveFailureObserver_;
    // What the writer posts runs only while the store stands; ended under
    // `mutex_`, which the writer holds as it posts.
    Lifetime lifetime_;

    mutable std::condition_variable wake_;
    mutable bool writeWanted_ = false;
    bool stopping_ = false;
    mutable std::thread writer_;
};

} // namespace tw
