#pragma once

#include "platform/linux/defaults_file_copy.h"

#include <QHash>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tw {

// One write of the settings file: under its lock file, the file read again
// where another process changed it since, the changes put in, and every
// value that was not changed written back as the file held it; the file is
// replaced whole, a link's target from beside it.
class DefaultsFileWriter {
public:
    using Report = std::function<void(const QString& message)>;
    using Changes = QHash<QString, QVariant>;
    // What one write starts from.
    struct Batch {
        Changes changes;
        QJsonObject base;
        DefaultsFileCopy::KeptValues kept;
        StoredLists lists;
        std::optional<DefaultsFileCopy::Stamp> baseStamp;
    };
    struct Outcome {
        enum Kind { written, broken, unreadable, failed } kind = failed;
        QJsonObject object;
        DefaultsFileCopy::Stamp stamp;
        QString error;
        DefaultsFileCopy::KeptValues kept;
        StoredLists lists;
    };

    DefaultsFileWriter(QString path, Report report) : path_(std::move(path)), report_(std::move(report)) {}
    // On any one thread at a time.
    Outcome write(const Batch& batch);

private:
    // What writes killed before their rename left, once a run.
    void sweep();

    const QString path_;
    const Report report_;
    bool swept_ = false;
};

// A thread of its own that does the owner's `work` each time it is asked,
// under the owner's mutex (which `work` may let go of while it writes).
class WriterThread {
public:
    using Work = std::function<void(std::unique_lock<std::mutex>& lock)>;
    WriterThread(std::mutex& mutex, std::function<bool()> ready, Work work)
        : mutex_(mutex), ready_(std::move(ready)), work_(std::move(work)) {}
    // Without the mutex held.
    ~WriterThread();
    // With the mutex held; the thread starts at the first.
    void ask();
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
    // Told after each piece of work.
    std::condition_variable& done() { return done_; }

private:
    void run();

    std::mutex& mutex_;
    const std::function<bool()> ready_;
    const Work work_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tw
