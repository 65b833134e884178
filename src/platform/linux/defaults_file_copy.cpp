/*
 * Reads the settings file and holds its contents between looks. `read` fills one buffer, has it
 * parsed and returns a `Loaded` without touching any copy; `take` then adopts a good one, `wrote`
 * adopts what a write put on disk, and `forget` empties the copy. Lists of stored texts stay apart
 * from the object and are decoded when first asked for as a value. Nothing here locks, so the
 * caller has to keep calls on one copy from overlapping.
 */
#include "platform/linux/defaults_file_copy.h"

#include <QFile>
#include <QJsonArray>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Only hints: where the kernel does not take them, the pages come one
// fault at a time.
void makePages(QByteArray& buffer) {
    auto inside = [&](quintptr alignment, auto&& advise) {
        // Rounds the start up and the end down, so only whole pages inside the buffer are advised.
        // With 4096-byte pages, a buffer of 10000 bytes at address 5000 gives 8192 to 12288; one
        // that holds no aligned block gives nothing.
        const auto begin = (quintptr(buffer.data()) + alignment - 1) & ~(alignment - 1);
        const auto end = (quintptr(buffer.data()) + quintptr(buffer.size())) & ~(alignment - 1);
        if (end > begin) advise(reinterpret_cast<void*>(begin), size_t(end - begin));
    };
    // Large pages, so a file of tens of MB is a few dozen faults, not thousands.
    inside(quintptr(2) << 20, [](void* at, size_t length) { ::madvise(at, length, MADV_HUGEPAGE); });
#ifdef MADV_POPULATE_WRITE
    // Comes after the large-page advice, so that the pages made here can already be large.
    inside(quintptr(::sysconf(_SC_PAGESIZE)),
           [](void* at, size_t length) { ::madvise(at, length, MADV_POPULATE_WRITE); });
#endif
}

// Worth large pages.
constexpr qsizetype largeFileBytes = qsizetype(1) << 20;

} // namespace

DefaultsFileCopy::Stamp DefaultsFileCopy::stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        Stamp none;
        // A missing file gives the default stamp, equal at each look; another failure sets
        // `unreadable`, so the two never compare equal.
        none.unreadable = errno != ENOENT && errno != ENOTDIR;
        return none;
    }
    return {true, false, qint64(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
            quint64(info.st_ino)};
}

DefaultsFileCopy::Loaded DefaultsFileCopy::read(const QString& path) {
    // Non-blocking, so a pipe put in the file's place cannot hang us.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is a good read of an empty object, not an error.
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
        // A length of 0 would make `read` return 0 and look like the end, hence the spare buffer
        // once `bytes` is full. If a 10000-byte file grew by 100, those 100 land in `more`, are
        // appended, and the next read returns 0.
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
    // Cuts off the unread tail when the file shrank after its size was taken.
    bytes.resize(got);
    SettingsFileRead parsed = readSettingsFile(std::move(bytes));
    if (!parsed.file) return {Read::broken, {}, parsed.error};
    Loaded loaded{Read::ok, parsed.file->object, {}, parsed.file->kept, parsed.file->lists};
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
    // Values that cannot be read do not fail the file: the status stays ok, and each kind of
    // trouble adds at most one notice naming its keys.
    const SettingsFile& file = *parsed.file;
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

bool DefaultsFileCopy::take(const Loaded& loaded, const Stamp& stamp) {
    stamp_ = stamp;
    object_ = loaded.object;
    kept_ = loaded.kept;
    lists_ = loaded.lists;
    // These were decoded from the lists just replaced.
    listValues_.clear();
    // Said once for each file that holds them, not at each look.
    return loaded.notices != std::exchange(notices_, loaded.notices);
}

// Leaves `stamp_` as it is. With the notices gone, the same ones count as new at the next `take`.
void DefaultsFileCopy::forget() {
    object_ = {};
    kept_.clear();
    lists_.clear();
    listValues_.clear();
    notices_.clear();
}

// `notices_` stays, so a later read with the same notices does not count as new.
void DefaultsFileCopy::wrote(QJsonObject object, KeptValues kept, StoredLists lists, const Stamp& stamp) {
    object_ = std::move(object);
    kept_ = std::move(kept);
    lists_ = std::move(lists);
    listValues_.clear();
    stamp_ = stamp;
}

QJsonValue DefaultsFileCopy::value(const QString& key) {
    const auto list = lists_.constFind(key);
    if (list == lists_.constEnd()) return object_.value(key);
    auto it = listValues_.find(key);
    // Decoded at the first request and kept until `take`, `forget` or `wrote` clears it.
    if (it == listValues_.end()) {
        QJsonArray texts;
        for (const StoredText& text : list->texts) texts.append(text.toString());
        it = listValues_.insert(key, texts);
    }
    return *it;
}

// The pointer leads into `lists_` and must not be used after the next `take`, `forget` or `wrote`,
// which replace or clear it.
const StoredList* DefaultsFileCopy::list(const QString& key) const {
    const auto it = lists_.constFind(key);
    return it == lists_.constEnd() ? nullptr : &*it;
}

} // namespace tw
