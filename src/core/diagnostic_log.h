#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tw {

// One log file of timestamped lines with a category word. Writers call from
// any thread; one background thread appends in call order and keeps the file
// small by cutting it to its last 256 KiB once it grows past 512 KiB.
class LogFile {
public:
    static constexpr qint64 checkEvery = 65536;
    static constexpr qint64 trimAbove = 524288;
    static constexpr qint64 keepLast = 262144;

    // The folder is made with the first line written, so a process that only
    // reads the log makes nothing; `ownerOnly` also limits it to the user.
    explicit LogFile(QString path, bool ownerOnly = false);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const QString& path() const { return path_; }
    // Returns at once; `unixSeconds` is the time of the call.
    void write(const QString& category, const QString& message, double unixSeconds);
    void write(const QString& category, const QString& message);
    // Waits until every line written so far is on disk.
    void flush();
    // The last `bytes` bytes as UTF-8 text (invalid sequences replaced).
    QString tail(qint64 bytes) const;

    static QByteArray formatLine(const QString& category, const QString& message, double unixSeconds);

private:
    struct Entry {
        QString category, message;
        double time;
    };
    void run();
    void append(const Entry& entry);
    void trimIfNeeded();

    QString path_;
    bool ownerOnly_ = false;
    // Writer thread only.
    bool folderMade_ = false;
    std::mutex mutex_;
    std::condition_variable wake_, drained_;
    std::deque<Entry> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    qint64 bytesSinceSizeCheck_ = 0;
    std::thread worker_;
};

// The system's log: $XDG_STATE_HOME/Tarnwick/tarnwick.log.
namespace DiagnosticLog {
// Where the log goes unless useFile said otherwise: from XDG_STATE_HOME,
// or ~/.local/state when that is unset or relative.
QString standardPath();
QString fileURL();
void write(const QString& category, const QString& message);
QString tail(qint64 bytes);
void flush();
// Points the process's log at another file (tests, tools). Safe while other
// threads write: lines already handed to the old file still reach it.
void useFile(const QString& path);
} // namespace DiagnosticLog

} // namespace tw
