#pragma once

#include "platform/defaults_store.h"
#include "platform/lifetime.h"
#include "platform/linux/defaults_file_copy.h"
#include "platform/linux/defaults_file_writer.h"
#include "platform/linux/save_failure_retry.h"
#include "platform/main_queue.h"

#include <QJsonObject>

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
//
// Its parts: the file as read (`DefaultsFileCopy`), setting a broken one
// aside (`setFileAside`), the writer and its thread (`DefaultsFileWriter`,
// `WriterThread`) and failures with their retry (`SaveFailureRetry`). A
// read may look at the file again, and so changes what a look holds, alone.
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
    using Stamp = DefaultsFileCopy::Stamp;
    using Read = DefaultsFileCopy::Read;
    using Loaded = DefaultsFileCopy::Loaded;
    using Changes = DefaultsFileWriter::Changes;
    using Outcome = DefaultsFileWriter::Outcome;

    // What a look at the file changes, a read's too: the file as read, a
    // broken one settling before it is set aside, and the log's last line.
    struct Look {
        // Taken by the first look at the file.
        std::unique_ptr<ReadAhead> readAhead;
        // The last good file, kept while a broken one settles.
        DefaultsFileCopy file;
        bool unreadable = false;
        // The file did not parse when last looked at; not yet called broken.
        bool unsettled = false;
        Stamp settleStamp;
        TimerToken settleTimer;
        // A broken file was set aside: write the file as read back even
        // with no changes.
        bool rewrite = false;
        QString lastReport;
    };

    // The caller holds `mutex_` in all of these.
    void refreshIfChanged() const;
    void load() const;
    void take(const Loaded& loaded, const Stamp& stamp) const;
    void awaitQuiet() const;
    void setAsideBroken() const;
    void reportOnce(const QString& message) const;
    void settle();
    bool writable();
    void change(const QString& key, const QVariant& value);
    void scheduleFlush();
    void requestWrite();
    bool canWrite() const;
    DefaultsFileWriter::Batch takeBatch();
    void publish(Outcome outcome);
    void settleHere(std::unique_lock<std::mutex>& lock);
    void saveFailed(const QString& reason);
    void savedAgain();
    void retryLater();
    void onMainThread(std::function<void()> work);
    // Without `mutex_` held.
    void tellSaveFailureChanged();

    const QString path_;
    MainQueue* const queue_;
    Report report_;
    mutable std::mutex mutex_;
    mutable Look look_;
    // The job a look arms when the file does not parse: the store's own.
    const std::function<void()> settleJob_;
    // Our changes not yet on disk; an invalid value removes the key.
    Changes pending_;
    // The changes the writer thread is putting on disk now.
    Changes inFlight_;
    bool writing_ = false;
    TimerToken flushTimer_;
    SaveFailureRetry failures_{firstRetryDelay, lastRetryDelay};
    std::function<void()> saveFailureObserver_;
    // What the writer posts runs only while the store stands; ended under
    // `mutex_`, which the writer holds as it posts.
    Lifetime lifetime_;
    DefaultsFileWriter fileWriter_;
    // Last: it stops before what it works on goes.
    WriterThread writer_;
};

} // namespace tw
