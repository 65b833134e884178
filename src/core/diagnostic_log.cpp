#include "core/diagnostic_log.h"

#include "core/app_identity.h"
#include "core/escaped_controls.h"
#include "platform/whole_file_write.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tw {

namespace {

qint64 sizeOf(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

} // namespace

LogFile::LogFile(QString path, bool ownerOnly) : path_(std::move(path)), ownerOnly_(ownerOnly) {
    worker_ = std::thread([this] { run(); });
}

LogFile::~LogFile() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

QByteArray LogFile::formatLine(const QString& category, const QString& message, double unixSeconds) {
    const auto stamp = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(unixSeconds)), Qt::UTC)
                           .toString(Qt::ISODate);
    return (stamp + QStringLiteral(" [") + escapedControls(category) + QStringLiteral("] ") + escapedControls(message) +
            QLatin1Char('\n'))
        .toUtf8();
}

void LogFile::write(const QString& category, const QString& message, double unixSeconds) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({category, message, unixSeconds});
    }
    wake_.notify_one();
}

void LogFile::write(const QString& category, const QString& message) {
    write(category, message, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void LogFile::flush() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

void LogFile::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        while (!pending_.empty()) {
            Entry entry = std::move(pending_.front());
            pending_.pop_front();
            busy_ = true;
            lock.unlock();
            append(entry);
            lock.lock();
            busy_ = false;
        }
        drained_.notify_all();
        if (stopping_) return;
    }
}

void LogFile::append(const Entry& entry) {
    if (!std::exchange(folderMade_, true)) {
        const QString folder = QFileInfo(path_).absolutePath();
        // A folder that is there keeps the mode its owner gave it.
        if (ownerOnly_) makeFolder(folder, S_IRWXU);
        else QDir().mkpath(folder);
    }
    const QByteArray line = formatLine(entry.category, entry.message, entry.time);
    // Appending only: a file that cannot be opened is never rewritten.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        struct stat before {};
        const bool sized = ::fstat(fd, &before) == 0;
        qint64 done = 0;
        while (done < line.size()) {
            const auto n = ::write(fd, line.constData() + done, static_cast<size_t>(line.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        // Half a line (a full disk) would run into the next one: take it back,
        // unless another writer has appended after it.
        struct stat after {};
        if (done > 0 && done < line.size() && sized && ::fstat(fd, &after) == 0 &&
            after.st_size == before.st_size + done) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
        }
        ::close(fd);
    }
    bytesSinceSizeCheck_ += line.size();
    if (bytesSinceSizeCheck_ >= checkEvery) {
        bytesSinceSizeCheck_ = 0;
        trimIfNeeded();
    }
}

void LogFile::trimIfNeeded() {
    const qint64 size = sizeOf(path_);
    if (size <= trimAbove) return;
    QFile in(path_);
    if (!in.open(QIODevice::ReadOnly)) return;
    in.seek(size - keepLast);
    QByteArray kept = in.readAll();
    in.close();
    const auto firstBreak = kept.indexOf('\n');
    if (firstBreak >= 0) kept.remove(0, firstBreak + 1);
    // A cut that cannot be written whole leaves the log as it was.
    replaceWholeFile(path_, kept, S_IRUSR | S_IWUSR);
}

QString LogFile::tail(qint64 bytes) const {
    const qint64 size = sizeOf(path_);
    if (size < 0) return {};
    QFile in(path_);
    if (!in.open(QIODevice::ReadOnly)) return {};
    if (bytes < size) in.seek(size - bytes);
    const QByteArray data = in.readAll();
    return data.isEmpty() ? QString() : QString::fromUtf8(data);
}

namespace DiagnosticLog {

namespace {
// Callers hold their own reference for the length of a call, so a swap by
// useFile never pulls the file from under a writer on another thread; the
// old file drains its pending lines and closes when its last caller is done.
std::mutex instanceMutex;
std::shared_ptr<LogFile>& instanceSlot() {
    static std::shared_ptr<LogFile> slot;
    return slot;
}

std::shared_ptr<LogFile> instance() {
    std::lock_guard lock(instanceMutex);
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_shared<LogFile>(standardPath(), true);
    return slot;
}
} // namespace

QString standardPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QLatin1Char('/') + productName + QStringLiteral("/tarnwick.log");
}

QString fileURL() { return instance()->path(); }
void write(const QString& category, const QString& message) { instance()->write(category, message); }
QString tail(qint64 bytes) { return instance()->tail(bytes); }
void flush() { instance()->flush(); }

void useFile(const QString& path) {
    auto next = std::make_shared<LogFile>(path);
    std::shared_ptr<LogFile> previous;
    {
        std::lock_guard lock(instanceMutex);
        previous = std::exchange(instanceSlot(), std::move(next));
    }
    // Released outside the lock: the last holder joins the old writer thread.
}

} // namespace DiagnosticLog

} // namespace tw
