#include "platform/linux/json_defaults_store.h"

#include "platform/linux/owner_lock_file.h"
#include "platform/whole_file_write.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw {

namespace {

const QString dataKey = QStringLiteral("$data");

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A list that holds texts as a file held them is kept as such, not decoded.
std::optional<StoredList> asStoredList(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    StoredList list;
    const QVariantList items = value.toList();
    list.texts.reserve(size_t(items.size()));
    bool stored = false;
    for (const QVariant& item : items) {
        if (item.metaType() == QMetaType::fromType<StoredText>()) {
            list.texts.push_back(item.value<StoredText>());
            stored = true;
        } else if (item.typeId() == QMetaType::QString) {
            list.texts.emplace_back(item.toString());
        } else {
            return std::nullopt;
        }
    }
    if (!stored) return std::nullopt;
    return list;
}

// A file's bytes as pieces, written one after the other: the JSON around
// the stored texts is made here, the texts are referred to where they lie,
// so a large history is never copied into one buffer to be written.
class FilePieces {
public:
    void append(QByteArrayView bytes) { glue_.append(bytes); }
    // Must outlive the pieces.
    void refer(QByteArrayView bytes) {
        close();
        pieces_.push_back({{}, bytes});
    }
    std::vector<QByteArrayView> views() {
        close();
        std::vector<QByteArrayView> views;
        views.reserve(pieces_.size());
        for (const Piece& piece : pieces_) views.push_back(piece.own.isNull() ? piece.referred : QByteArrayView(piece.own));
        return views;
    }

private:
    struct Piece {
        QByteArray own;
        QByteArrayView referred;
    };
    void close() {
        if (!glue_.isEmpty()) pieces_.push_back({std::exchange(glue_, {}), {}});
    }
    QByteArray glue_;
    std::vector<Piece> pieces_;
};

void appendList(FilePieces& out, const StoredList& list) {
    if (list.fromFile()) return out.refer(list.bytes());
    if (list.texts.empty()) return out.append("[]");
    out.append("[\n");
    bool first = true;
    for (const StoredText& text : list.texts) {
        if (!std::exchange(first, false)) out.append(",\n");
        out.append("        ");
        if (text.isRaw()) {
            out.append("\"");
            out.refer(text.raw());
            out.append("\"");
            continue;
        }
        const QByteArray one = QJsonDocument(QJsonArray{text.toString()}).toJson(QJsonDocument::Compact);
        out.append(QByteArrayView(one).sliced(1, one.size() - 2));
    }
    out.append("\n    ]");
}

// The object as JSON, with the kept values put back as the file had them
// and the lists of stored texts put in from their bytes, which the pieces
// refer to: `kept` and `lists` must outlive them.
FilePieces serialized(QJsonObject object, const QHash<QString, QByteArray>& kept, const StoredLists& lists) {
    FilePieces out;
    if (kept.isEmpty() && lists.isEmpty()) {
        out.append(QJsonDocument(object).toJson(QJsonDocument::Indented));
        return out;
    }
    const QByteArray mark = "tarnwick-kept-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '-';
    std::vector<std::function<void(FilePieces&)>> placed;
    auto place = [&](const QString& key, std::function<void(FilePieces&)> write) {
        object.insert(key, QString::fromLatin1(mark + QByteArray::number(qsizetype(placed.size()))));
        placed.push_back(std::move(write));
    };
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        place(it.key(), [&bytes = it.value()](FilePieces& pieces) { pieces.refer(bytes); });
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        place(it.key(), [&list = it.value()](FilePieces& pieces) { appendList(pieces, list); });
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // One pass: each placeholder, quotes and all, gives way to its value.
    const QByteArray quotedMark = '"' + mark;
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(quotedMark, from);
        if (at < 0) {
            out.append(QByteArrayView(text).sliced(from));
            return out;
        }
        out.append(QByteArrayView(text).sliced(from, at - from));
        const qsizetype digits = at + quotedMark.size();
        const qsizetype close = text.indexOf('"', digits);
        placed[size_t(text.mid(digits, close - digits).toLongLong())](out);
        from = close + 1;
    }
}

// Only hints: where the kernel does not take them, the pages come one
// fault at a time.
void makePages(QByteArray& buffer) {
    auto inside = [&](quintptr alignment, auto&& advise) {
        const auto begin = (quintptr(buffer.data()) + alignment - 1) & ~(alignment - 1);
        const auto end = (quintptr(buffer.data()) + quintptr(buffer.size())) & ~(alignment - 1);
        if (end > begin) advise(reinterpret_cast<void*>(begin), size_t(end - begin));
    };
    // Large pages, so a file of tens of MB is a few dozen faults, not thousands.
    inside(quintptr(2) << 20, [](void* at, size_t length) { ::madvise(at, length, MADV_HUGEPAGE); });
#ifdef MADV_POPULATE_WRITE
    inside(quintptr(::sysconf(_SC_PAGESIZE)),
           [](void* at, size_t length) { ::madvise(at, length, MADV_POPULATE_WRITE); });
#endif
}

// Worth large pages.
constexpr qsizetype largeFileBytes = qsizetype(1) << 20;

} // namespace

struct JsonDefaultsStore::ReadAhead::Done {
    Stamp stamp;
    Loaded loaded;
};

JsonDefaultsStore::ReadAhead::ReadAhead(QString filePath)
    : path_(std::move(filePath)), done_(std::make_unique<Done>()),
      // Stamped before it is read, as the store's own look does.
      reader_([path = path_, done = done_.get()] {
          done->stamp = stampOf(path);
          done->loaded = readFileAt(path);
      }) {}

JsonDefaultsStore::ReadAhead::~ReadAhead() { wait(); }

void JsonDefaultsStore::ReadAhead::wait() {
    if (reader_.joinable()) reader_.join();
}

JsonDefaultsStore::JsonDefaultsStore(QString filePath, MainQueue* queue, Report report,
                                     std::unique_ptr<ReadAhead> readAhead)
    : path_(std::move(filePath)), queue_(queue), report_(std::move(report)),
      readAhead_(readAhead && readAhead->path_ == path_ ? std::move(readAhead) : nullptr) {
    if (!report_) report_ = [](const QString& message) { qWarning("%s", qUtf8Printable(message)); };
}

JsonDefaultsStore::~JsonDefaultsStore() {
    flush();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        lifetime_.end();
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

QString JsonDefaultsStore::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/defaults.json");
}

QJsonValue JsonDefaultsStore::toJson(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<StoredText>()) return value.value<StoredText>().toString();
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return static_cast<double>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString();
    case QMetaType::QJsonValue: return value.toJsonValue();
    case QMetaType::QByteArray:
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

JsonDefaultsStore::Stamp JsonDefaultsStore::stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        Stamp none;
        none.unreadable = errno != ENOENT && errno != ENOTDIR;
        return none;
    }
    return {true, false, qint64(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
            quint64(info.st_ino)};
}

JsonDefaultsStore::Loaded JsonDefaultsStore::readFileAt(const QString& path) {
    // Non-blocking, so a pipe put in the file's place cannot hang us.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        return {Read::unreadable, {}, systemError(errno)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        return {Read::unreadable, {}, S_ISREG(info.st_mode) ? systemError(error) : QStringLiteral("not a regular file")};
    }
    // Read in place, into pages made in one go: a large file's pages, one
    // fault each, cost more than the copy itself.
    QByteArray bytes = settingsFileBuffer(qsizetype(info.st_size));
    if (bytes.size() >= largeFileBytes) makePages(bytes);
    qsizetype got = 0;
    char more[4096];
    for (;;) {
        // Full: what follows, if it grew since, goes on after it.
        const bool full = got == bytes.size();
        const ssize_t n = ::read(fd, full ? more : bytes.data() + got, full ? sizeof more : size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return {Read::unreadable, {}, systemError(error)};
        }
        if (n == 0) break;
        if (full) bytes.append(more, n);
        got += n;
    }
    ::close(fd);
    bytes.resize(got);
    SettingsFileRead read = readSettingsFile(std::move(bytes));
    if (!read.file) return {Read::broken, {}, read.error};
    Loaded loaded{Read::ok, read.file->object, {}, read.file->kept, read.file->lists};
    auto quoted = [](QStringList keys) {
        for (QString& key : keys) key = QLatin1Char('"') + key + QLatin1Char('"');
        return keys.join(QStringLiteral(", "));
    };
    auto why = [](const QMap<QString, QString>& reasons) {
        QStringList said;
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
            said.append(QStringLiteral("\"%1\" (%2)").arg(it.key(), it.value()));
        return said.join(QStringLiteral(", "));
    };
    const SettingsFile& file = *read.file;
    if (!file.notUtf8.isEmpty())
        loaded.notices.append(QStringLiteral("%1: the value of %2 holds bytes that are not UTF-8; they read as U+FFFD, "
                                             "and the value stays in the file as it is until it is written anew")
                                  .arg(path, quoted(file.notUtf8)));
    if (!file.halfPairs.isEmpty())
        loaded.notices.append(QStringLiteral("%1: the value of %2 holds a \\u escape of half a surrogate pair; it reads "
                                             "as U+FFFD, and the value stays in the file as it is until it is written anew")
                                  .arg(path, quoted(file.halfPairs)));
    if (!file.unreadable.isEmpty())
        loaded.notices.append(QStringLiteral("%1: the value of %2 cannot be read; it reads as the default, and the "
                                             "value stays in the file as it is until it is written anew")
                                  .arg(path, why(file.unreadable)));
    if (!file.unreadableItems.isEmpty())
        loaded.notices.append(QStringLiteral("%1: the list %2 holds items that cannot be read; they are left out, and "
                                             "the list stays in the file as it is until it is written anew")
                                  .arg(path, why(file.unreadableItems)));
    return loaded;
}

void JsonDefaultsStore::reportOnce(const QString& message) const {
    if (message == lastReport_) return;
    lastReport_ = message;
    report_(message);
}

bool JsonDefaultsStore::setAside(const QString& reason) const {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // A link stays: what it leads to is moved, beside itself.
    const QString file = linkTarget(path_);
    const QByteArray from = QFile::encodeName(file);
    int error = EEXIST;
    for (int n = 1; n < 100; ++n) {
        QString target = file + QStringLiteral(".broken-") + stamp;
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
        report_(
            disk_.isEmpty() && diskLists_.isEmpty()
                ? QStringLiteral("%1 %2; moved it to %3 and started with empty defaults").arg(path_, reason, target)
                : QStringLiteral("%1 %2; moved it to %3 and kept the settings read before").arg(path_, reason, target));
        return true;
    }
    // Never overwritten: treated as unreadable until someone looks at it.
    unreadable_ = true;
    forgetDisk();
    reportOnce(QStringLiteral("%1 %2 and could not be moved aside (%3); it is left as it is and writes to it fail")
                   .arg(path_, reason, systemError(error)));
    return false;
}

void JsonDefaultsStore::load() const {
    if (std::unique_ptr<ReadAhead> ahead = std::move(readAhead_)) {
        ahead->wait();
        // Changed since: read again.
        if (const Stamp stamp = stampOnDisk(); stamp == ahead->done_->stamp) return take(ahead->done_->loaded, stamp);
    }
    const Stamp stamp = stampOnDisk();
    take(readFile(), stamp);
}

void JsonDefaultsStore::take(const Loaded& loaded, const Stamp& stamp) const {
    diskStamp_ = stamp;
    switch (loaded.status) {
    case Read::ok: {
        disk_ = loaded.object;
        diskKept_ = loaded.kept;
        diskLists_ = loaded.lists;
        diskListValues_.clear();
        unreadable_ = false;
        lastReport_.clear();
        // Said once for each file that holds them, not at each look.
        if (loaded.notices != diskNotices_)
            for (const QString& notice : loaded.notices) report_(notice);
        diskNotices_ = loaded.notices;
        if (std::exchange(unsettled_, false)) {
            settleTimer_.cancel();
            if (!pending_.isEmpty()) scheduleFlush();
        }
        return;
    }
    case Read::unreadable:
        forgetDisk();
        unreadable_ = true;
        unsettled_ = false;
        settleTimer_.cancel();
        reportOnce(QStringLiteral("cannot read %1 (%2); using the default settings and not writing it")
                       .arg(path_, loaded.error));
        return;
    case Read::broken:
        // Perhaps an editor saving in place: keep what we had and wait.
        unreadable_ = false;
        unsettled_ = true;
        awaitQuiet();
        return;
    }
}

void JsonDefaultsStore::awaitQuiet() const {
    if (!queue_) return setAsideBroken();
    if (settleTimer_.isPending()) return;
    settleStamp_ = diskStamp_.value_or(Stamp{});
    settleTimer_ = queue_->after(settleDelay, [this] { const_cast<JsonDefaultsStore*>(this)->settle(); });
}

void JsonDefaultsStore::settle() {
    std::lock_guard lock(mutex_);
    if (!unsettled_) return;
    // Still changing: look at it as it is now, and wait again if need be.
    if (stampOnDisk() != settleStamp_) return load();
    setAsideBroken();
}

void JsonDefaultsStore::setAsideBroken() const {
    OwnerLockFile fileLock(path_ + QStringLiteral(".lock"));
    if (!fileLock.tryLock(1000)) {
        reportOnce(QStringLiteral("cannot look at %1 again: %2").arg(path_, fileLock.failure()));
        settleStamp_ = Stamp{};
        if (queue_) settleTimer_ = queue_->after(settleDelay, [this] { const_cast<JsonDefaultsStore*>(this)->settle(); });
        return;
    }
    // Another process may have written it whole meanwhile.
    const Stamp stamp = stampOnDisk();
    const Loaded again = readFile();
    if (again.status != Read::broken) return take(again, stamp);
    unsettled_ = false;
    if (!setAside(again.error)) return;
    diskStamp_ = stampOnDisk();
    // What the file held before it broke goes back into a whole file.
    rewrite_ = !disk_.isEmpty() || !diskLists_.isEmpty() || !diskKept_.isEmpty();
    requestWrite();
}

void JsonDefaultsStore::forgetDisk() const {
    disk_ = {};
    diskKept_.clear();
    diskLists_.clear();
    diskListValues_.clear();
    diskNotices_.clear();
}

QJsonValue JsonDefaultsStore::diskValue(const QString& key) const {
    const auto list = diskLists_.constFind(key);
    if (list == diskLists_.constEnd()) return disk_.value(key);
    auto it = diskListValues_.find(key);
    if (it == diskListValues_.end()) {
        QJsonArray texts;
        for (const StoredText& text : list->texts) texts.append(text.toString());
        it = diskListValues_.insert(key, texts);
    }
    return *it;
}

std::optional<StoredTexts> JsonDefaultsStore::texts(const QString& key) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    if (const auto waiting = pending_.constFind(key); waiting != pending_.constEnd()) return textsOf(*waiting);
    if (const auto going = inFlight_.constFind(key); going != inFlight_.constEnd()) return textsOf(*going);
    if (const auto list = diskLists_.constFind(key); list != diskLists_.constEnd())
        return StoredTexts{list->texts, 0};
    const auto it = disk_.constFind(key);
    return it == disk_.constEnd() ? std::nullopt : textsOf(fromJson(*it));
}

QVariant JsonDefaultsStore::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    // As it will read back from the file (an integer as a number, …).
    if (const auto waiting = pending_.constFind(key); waiting != pending_.constEnd()) return fromJson(toJson(*waiting));
    if (const auto going = inFlight_.constFind(key); going != inFlight_.constEnd()) return fromJson(toJson(*going));
    const QJsonValue stored = diskValue(key);
    return stored.isUndefined() ? QVariant() : fromJson(stored);
}

QJsonValue JsonDefaultsStore::jsonValue(const QString& key) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    const auto defined = [](QJsonValue v) { return v.isUndefined() ? QJsonValue() : v; };
    if (const auto waiting = pending_.constFind(key); waiting != pending_.constEnd()) return defined(toJson(*waiting));
    if (const auto going = inFlight_.constFind(key); going != inFlight_.constEnd()) return defined(toJson(*going));
    return defined(diskValue(key));
}

void JsonDefaultsStore::refreshIfChanged() const {
    // Our own write under way changes the file; its outcome says what is there.
    if (writing_) return;
    const Stamp stamp = stampOnDisk();
    if (diskStamp_ && *diskStamp_ == stamp) return;
    load();
}

bool JsonDefaultsStore::hasPendingWrites() const {
    std::lock_guard lock(mutex_);
    return !pending_.isEmpty() || writing_ || rewrite_;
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
    std::lock_guard lock(mutex_);
    if (!writable()) return;
    change(key, value);
    scheduleFlush();
}

void JsonDefaultsStore::removeKeys(const QStringList& keys) {
    std::lock_guard lock(mutex_);
    if (!writable()) return;
    for (const auto& key : keys) change(key, QVariant());
    scheduleFlush();
}

void JsonDefaultsStore::scheduleFlush() const {
    if (!queue_) return requestWrite();
    if (!flushTimer_.isPending())
        flushTimer_ = queue_->after(coalesceDelay, [this] {
            std::lock_guard lock(mutex_);
            requestWrite();
        });
}

bool JsonDefaultsStore::canWrite() const {
    return !unsettled_ && !unreadable_ && !writing_ && (!pending_.isEmpty() || rewrite_);
}

void JsonDefaultsStore::requestWrite() const {
    if (!canWrite()) return;
    if (!queue_) {
        // Without a queue the caller waits, as it asked to.
        publish(writeBatch(takeBatch()));
        return;
    }
    if (!writer_.joinable()) writer_ = std::thread([this] { const_cast<JsonDefaultsStore*>(this)->runWriter(); });
    writeWanted_ = true;
    wake_.notify_all();
}

void JsonDefaultsStore::runWriter() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (writeWanted_ && canWrite()); });
        if (stopping_) return;
        writeWanted_ = false;
        const Batch batch = takeBatch();
        lock.unlock();
        Outcome outcome = writeBatch(batch);
        lock.lock();
        publish(std::move(outcome));
        wake_.notify_all();
    }
}

void JsonDefaultsStore::sweepLeftWrites() const {
    // Beside the file a link leads to, and beside the link, where writes went before.
    QStringList places{linkTarget(path_)};
    if (places.first() != path_) places.append(path_);
    for (const QString& place : places) {
        int removed = 0;
        if (const int error = removeLeftWrites(place, removed))
            report_(QStringLiteral("cannot remove what an unfinished write of %1 left beside it: %2")
                        .arg(place, writeFailureReason(error)));
        if (removed)
            report_(QStringLiteral("removed %1 unfinished write(s) of %2 that an earlier run left beside it")
                        .arg(removed)
                        .arg(place));
    }
}

JsonDefaultsStore::Batch JsonDefaultsStore::takeBatch() const {
    Batch batch{std::exchange(pending_, {}), disk_, diskKept_, diskLists_, diskStamp_, std::exchange(swept_, true)};
    inFlight_ = batch.changes;
    writing_ = true;
    return batch;
}

JsonDefaultsStore::Outcome JsonDefaultsStore::writeBatch(const Batch& batch) const {
    // A folder the user made keeps the mode they gave it.
    if (const int error = makeFolder(QFileInfo(path_).absolutePath(), S_IRWXU))
        return {Outcome::failed, {}, {}, writeFailureReason(error)};
    OwnerLockFile fileLock(path_ + QStringLiteral(".lock"));
    if (!fileLock.lock()) return {Outcome::failed, {}, {}, fileLock.failure()};
    if (!batch.swept) sweepLeftWrites();
    // Another process's keys since our last look are kept: read again first.
    QJsonObject object = batch.base;
    KeptValues kept = batch.kept;
    StoredLists lists = batch.lists;
    const Stamp stamp = stampOnDisk();
    if (!batch.baseStamp || *batch.baseStamp != stamp) {
        Loaded now = readFile();
        if (now.status == Read::broken) return {Outcome::broken, {}, stamp, {}};
        if (now.status == Read::unreadable) return {Outcome::unreadable, {}, stamp, now.error};
        object = std::move(now.object);
        kept = std::move(now.kept);
        lists = std::move(now.lists);
    }
    for (auto it = batch.changes.cbegin(); it != batch.changes.cend(); ++it) {
        // Written anew: what it holds now is ours.
        kept.remove(it.key());
        lists.remove(it.key());
        object.remove(it.key());
        if (auto list = asStoredList(it.value())) {
            lists.insert(it.key(), std::move(*list));
            continue;
        }
        const QJsonValue json = toJson(it.value());
        if (!json.isUndefined()) object.insert(it.key(), json);
    }
    // Every byte or nothing: a short file never takes the good one's place.
    if (const int error = replaceWholeFile(path_, serialized(object, kept, lists).views(), S_IRUSR | S_IWUSR)) {
        const QString target = linkTarget(path_);
        return {Outcome::failed, {}, {}, target == path_ ? writeFailureReason(error)
                                                         : QStringLiteral("%1, where it links to: %2").arg(target, writeFailureReason(error))};
    }
    return {Outcome::written, std::move(object), stampOnDisk(), {}, std::move(kept), std::move(lists)};
}

void JsonDefaultsStore::publish(Outcome outcome) const {
    writing_ = false;
    // Changes made since stay newer than the ones that could not go out.
    auto giveBack = [this] {
        for (auto it = inFlight_.cbegin(); it != inFlight_.cend(); ++it)
            if (!pending_.contains(it.key())) pending_.insert(it.key(), it.value());
        inFlight_.clear();
    };
    switch (outcome.kind) {
    case Outcome::written:
        disk_ = std::move(outcome.object);
        diskKept_ = std::move(outcome.kept);
        diskLists_ = std::move(outcome.lists);
        diskListValues_.clear();
        diskStamp_ = outcome.stamp;
        inFlight_.clear();
        rewrite_ = false;
        savedAgain();
        return;
    case Outcome::broken:
        giveBack();
        diskStamp_ = outcome.stamp;
        unsettled_ = true;
        if (std::this_thread::get_id() != writer_.get_id()) return awaitQuiet();
        // Timers belong to the main thread.
        queue_->post(lifetime_, [this] {
            std::lock_guard lock(mutex_);
            if (unsettled_ && !writing_) awaitQuiet();
        });
        return;
    case Outcome::unreadable:
        inFlight_.clear();
        forgetDisk();
        unreadable_ = true;
        diskStamp_ = outcome.stamp;
        reportOnce(QStringLiteral("cannot read %1 (%2); using the default settings and not writing it")
                       .arg(path_, outcome.error));
        return;
    case Outcome::failed:
        // Kept waiting: tried again later, by the next write and at the end.
        giveBack();
        saveFailed(outcome.error);
        return;
    }
}

std::optional<QString> JsonDefaultsStore::saveFailure() const {
    std::lock_guard lock(mutex_);
    return saveFailure_;
}

void JsonDefaultsStore::observeSaveFailure(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    saveFailureObserver_ = std::move(observer);
}

void JsonDefaultsStore::saveFailed(const QString& reason) const {
    const bool changed = saveFailure_ != reason;
    saveFailure_ = reason;
    reportOnce(QStringLiteral("cannot write %1: %2; what changed is kept and written as soon as it can be")
                   .arg(path_, reason));
    if (!queue_) return;
    onMainThread([this, changed] {
        if (changed) tellSaveFailureChanged();
        std::lock_guard lock(mutex_);
        retryLater();
    });
}

void JsonDefaultsStore::savedAgain() const {
    retryDelay_ = firstRetryDelay;
    if (!saveFailure_) return;
    saveFailure_.reset();
    lastReport_.clear();
    report_(QStringLiteral("%1 is written again; what changed meanwhile is stored").arg(path_));
    if (!queue_) return;
    onMainThread([this] {
        tellSaveFailureChanged();
        std::lock_guard lock(mutex_);
        retryTimer_.cancel();
    });
}

void JsonDefaultsStore::onMainThread(std::function<void()> work) const {
    // Timers and observers belong to the main thread; the store may be gone by then.
    queue_->post(lifetime_, std::move(work));
}

void JsonDefaultsStore::tellSaveFailureChanged() const {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        observer = saveFailureObserver_;
    }
    if (observer) observer();
}

void JsonDefaultsStore::retryLater() const {
    // Only while something waits, and never more often than the delay says.
    if (!saveFailure_ || retryTimer_.isPending() || (pending_.isEmpty() && !rewrite_)) return;
    retryTimer_ = queue_->after(retryDelay_, [this] {
        std::lock_guard lock(mutex_);
        requestWrite();
    });
    retryDelay_ = std::min(retryDelay_ * 2, lastRetryDelay);
}

void JsonDefaultsStore::settleHere(std::unique_lock<std::mutex>& lock) {
    // At the end there is no later: wait for the quiet second here.
    settleTimer_.cancel();
    using namespace std::chrono;
    const auto quiet = duration_cast<steady_clock::duration>(duration<double>(settleDelay));
    const auto giveUp = steady_clock::now() + 5 * quiet;
    Stamp last = stampOnDisk();
    auto since = steady_clock::now();
    while (unsettled_) {
        const auto now = steady_clock::now();
        if (now - since >= quiet || now >= giveUp) return setAsideBroken();
        lock.unlock();
        std::this_thread::sleep_for(milliseconds(50));
        lock.lock();
        if (const Stamp stamp = stampOnDisk(); stamp != last) {
            last = stamp;
            since = steady_clock::now();
            const Loaded again = readFile();
            if (again.status != Read::broken) take(again, stamp);
        }
    }
}

bool JsonDefaultsStore::flush() {
    std::unique_lock lock(mutex_);
    flushTimer_.cancel();
    auto idle = [this] { return !writing_; };
    for (int attempt = 0; attempt < 3; ++attempt) {
        wake_.wait(lock, idle);
        if (unsettled_) settleHere(lock);
        wake_.wait(lock, idle);
        if (canWrite()) publish(writeBatch(takeBatch()));
        if (!unsettled_) break;
    }
    return pending_.isEmpty() && !rewrite_;
}

} // namespace tw
