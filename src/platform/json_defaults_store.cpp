/*
 * Keeps settings as a parsed copy of one JSON file plus a table of changes not yet written. A read
 * compares the file's stamp with the one kept, reloads when they differ, and lets a waiting change
 * win over the file's value. A write first checks that the file can be read, then joins the
 * waiting changes, which `writeLocked` merges into the newest contents under the lock file.
 * `mutex_` guards this state: the public reads and writes take it, and the private helpers expect
 * it held.
 */
#include "platform/json_defaults_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

const QString dataKey = QStringLiteral("$data");

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

} // namespace

JsonDefaultsStore::JsonDefaultsStore(QString filePath, MainQueue* queue, Report report)
    : path_(std::move(filePath)), queue_(queue), report_(std::move(report)) {
    if (!report_) report_ = [](const QString& message) { qWarning("%s", qUtf8Printable(message)); };
}

JsonDefaultsStore::~JsonDefaultsStore() { flush(); }

QString JsonDefaultsStore::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/defaults.json");
}

// Undefined is the answer for an invalid value and for a type without a case here; `writeLocked`
// takes it as an order to remove the key.
QJsonValue JsonDefaultsStore::toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    // Numbers go out as doubles, so an integer beyond 2^53 may be rounded.
    case QMetaType::ULongLong: return static_cast<double>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString();
    case QMetaType::QByteArray:
        // The wrapper object tells bytes from text: the bytes 01 02 become {"$data": "AQI="}, and
        // `fromJson` turns that back.
        return QJsonObject{{dataKey, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const auto& item : value.toList()) array.append(toJson(item));
        return array;
    }
    default: return QJsonValue(QJsonValue::Undefined);
    }
}

QVariant JsonDefaultsStore::fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return value.toDouble();
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const auto& item : value.toArray()) list.append(fromJson(item));
        return list;
    }
    case QJsonValue::Object: {
        const auto object = value.toObject();
        const auto data = object.value(dataKey);
        if (object.size() == 1 && data.isString())
            return QByteArray::fromBase64(data.toString().toLatin1());
        // Anything else is a value of no known kind: present, but unreadable.
        return QVariant::fromValue(object);
    }
    default: return {};
    }
}

// Two looks at a missing file give equal stamps (size -1, no inode), so it is not loaded again
// each time. Other failures, such as a folder without search permission, set `unreadable` and so
// differ from absence.
JsonDefaultsStore::Stamp JsonDefaultsStore::stampOnDisk() const {
    struct stat info {};
    if (::stat(QFile::encodeName(path_).constData(), &info) != 0) {
        Stamp none;
        none.unreadable = errno != ENOENT && errno != ENOTDIR;
        return none;
    }
    return {true, false, qint64(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
            quint64(info.st_ino)};
}

JsonDefaultsStore::Loaded JsonDefaultsStore::readFile() const {
    // Non-blocking, so a pipe put in the file's place cannot hang us.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file counts as a good, empty one: the first write creates it.
        if (errno == ENOENT) return {};
        return {Read::unreadable, {}, systemError(errno)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        return {Read::unreadable, {}, S_ISREG(info.st_mode) ? systemError(error) : QStringLiteral("not a regular file")};
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return {Read::unreadable, {}, systemError(error)};
        }
        if (n == 0) break;
        bytes.append(chunk, n);
    }
    ::close(fd);
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(bytes, &error);
    // An array such as [1] parses without error and is still refused, which is why a second
    // message is needed; an empty file ends here too.
    if (!document.isObject()) {
        return {Read::broken, {},
                error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object")};
    }
    return {Read::ok, document.object(), {}};
}

// Compares with the last message only. It runs with `mutex_` held, so a report callback that calls
// back into the store would deadlock.
void JsonDefaultsStore::reportOnce(const QString& message) const {
    if (message == lastReport_) return;
    lastReport_ = message;
    report_(message);
}

// Expects the lock file to be held. Tries up to 99 names, the plain one and then "-2" to "-99",
// going on only when a name is taken; any other error ends the search and makes the store refuse
// writes.
void JsonDefaultsStore::setAside() const {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QByteArray from = QFile::encodeName(path_);
    int error = EEXIST;
    for (int n = 1; n < 100; ++n) {
        QString target = path_ + QStringLiteral(".broken-") + stamp;
        if (n > 1) target += QLatin1Char('-') + QString::number(n);
        // A hard link claims the new name without replacing anything there.
        if (::link(from.constData(), QFile::encodeName(target).constData()) != 0) {
            error = errno;
            if (error == EEXIST) continue;
            break;
        }
        if (::unlink(from.constData()) != 0) {
            error = errno;
            break;
        }
        report_(QStringLiteral("%1 is not a JSON object; moved it to %2 and started with empty defaults")
                    .arg(path_, target));
        return;
    }
    // Never overwritten: treated as unreadable until someone looks at it.
    unreadable_ = true;
    disk_ = {};
    reportOnce(QStringLiteral("%1 is not a JSON object and could not be moved aside (%2); it is left as it is and "
                              "writes to it fail")
                   .arg(path_, systemError(error)));
}

void JsonDefaultsStore::load(bool mayRename) const {
    // Taken before the read: if the file changes in between, the older stamp will not match at the
    // next look and the file is read again.
    const Stamp stamp = stampOnDisk();
    Loaded loaded = readFile();
    // A file that looks broken is read again once the lock is held, since another process may have
    // replaced or moved it meanwhile. The inner call runs before `fileLock` goes out of scope, so
    // it renames under the lock, and with `true` it cannot come here again.
    if (loaded.status == Read::broken && !mayRename) {
        QLockFile fileLock(path_ + QStringLiteral(".lock"));
        fileLock.setStaleLockTime(10000);
        if (fileLock.lock()) return load(true);
        loaded = {Read::unreadable, {}, QStringLiteral("its lock file cannot be taken")};
    }
    diskStamp_ = stamp;
    switch (loaded.status) {
    case Read::ok:
        disk_ = std::move(loaded.object);
        unreadable_ = false;
        // After a good read, the same trouble counts as news again.
        lastReport_.clear();
        return;
    case Read::unreadable:
        disk_ = {};
        unreadable_ = true;
        reportOnce(QStringLiteral("cannot read %1 (%2); using the default settings and not writing it")
                       .arg(path_, loaded.error));
        return;
    case Read::broken:
        disk_ = {};
        unreadable_ = false;
        setAside();
        // The move changed what is at the path, and the new stamp spares the next look a needless
        // load. If the move failed, the broken file's stamp stays, so it is not tried again until
        // the file changes.
        if (!unreadable_) diskStamp_ = stampOnDisk();
        return;
    }
}

void JsonDefaultsStore::refreshIfChanged() const {
    const Stamp stamp = stampOnDisk();
    // An unreadable file is also left alone until its stamp moves; a chmod does that through the
    // change time.
    if (diskStamp_ && *diskStamp_ == stamp) return;
    load(false);
}

QVariant JsonDefaultsStore::value(const QString& key) const {
    QMutexLocker lock(&mutex_);
    refreshIfChanged();
    // Our own waiting change wins over the file; one that removes the key reads as an invalid
    // value, as if the key were already gone.
    const auto waiting = pending_.constFind(key);
    // As it will read back from the file (an integer as a number, …).
    if (waiting != pending_.constEnd()) return fromJson(toJson(*waiting));
    const auto it = disk_.constFind(key);
    return it == disk_.constEnd() ? QVariant() : fromJson(*it);
}

bool JsonDefaultsStore::hasPendingWrites() const {
    QMutexLocker lock(&mutex_);
    return !pending_.isEmpty();
}

void JsonDefaultsStore::change(const QString& key, const QVariant& value) {
    // Kept as it came (a shared copy): converted once, when written.
    pending_.insert(key, value);
}

bool JsonDefaultsStore::writable() const {
    refreshIfChanged();
    if (!unreadable_) return true;
    refuseWrite();
    return false;
}

void JsonDefaultsStore::refuseWrite() const {
    reportOnce(QStringLiteral("not writing %1: it cannot be read, so it is left as it is").arg(path_));
}

void JsonDefaultsStore::setValue(const QString& key, const QVariant& value) {
    QMutexLocker lock(&mutex_);
    if (!writable()) return;
    change(key, value);
    scheduleFlush();
}

void JsonDefaultsStore::removeKeys(const QStringList& keys) {
    QMutexLocker lock(&mutex_);
    if (!writable()) return;
    for (const auto& key : keys) change(key, QVariant());
    scheduleFlush();
}

void JsonDefaultsStore::scheduleFlush() {
    if (!queue_) {
        // The caller holds `mutex_`, so this cannot go through `flush`, which would lock it again.
        writeLocked();
        return;
    }
    // A pending timer is not moved: changes at 0 s and 0.3 s both go out 0.5 s after the first.
    if (!flushTimer_.isPending()) flushTimer_ = queue_->after(coalesceDelay, [this] { flush(); });
}

bool JsonDefaultsStore::flush() {
    QMutexLocker lock(&mutex_);
    flushTimer_.cancel();
    return writeLocked();
}

bool JsonDefaultsStore::writeLocked() {
    if (pending_.isEmpty()) return true;
    const QFileInfo info(path_);
    // The lock file lives in this folder, so the folder has to exist before the lock is taken.
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QLockFile fileLock(path_ + QStringLiteral(".lock"));
    fileLock.setStaleLockTime(10000);
    if (!fileLock.lock()) {
        reportOnce(QStringLiteral("cannot write %1: its lock file cannot be taken").arg(path_));
        return false;
    }
    // Another process's keys since our last look are kept: read again first.
    const Stamp stamp = stampOnDisk();
    if (!diskStamp_ || *diskStamp_ != stamp) load(true);
    // Not through writable(): a look that found the file broken would wait
    // for the lock we hold.
    if (unreadable_) {
        refuseWrite();
        // Dropped, not kept as after a failed commit, so they do not reach the file if it becomes
        // readable later.
        pending_.clear();
        return false;
    }

    // Merged into a copy, so `disk_` still matches the file if the commit fails.
    QJsonObject object = disk_;
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        const QJsonValue json = toJson(it.value());
        if (json.isUndefined()) object.remove(it.key());
        else object.insert(it.key(), json);
    }
    QSaveFile out(path_);
    if (out.open(QIODevice::WriteOnly)) {
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
        if (out.commit()) {
            disk_ = std::move(object);
            diskStamp_ = stampOnDisk();
            pending_.clear();
            return true;
        }
    }
    // Kept waiting: the next write or the flush at quit tries again.
    reportOnce(QStringLiteral("cannot write %1: %2").arg(path_, out.errorString()));
    return false;
}

} // namespace tw
