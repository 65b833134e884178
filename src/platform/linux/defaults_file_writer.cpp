#include "platform/linux/defaults_file_writer.h"

#include "platform/linux/json_defaults_store.h"
#include "platform/linux/owner_lock_file.h"
#include "platform/whole_file_write.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <sys/stat.h>
#include <vector>

namespace tw {

namespace {

// A list of texts given as such is kept so, sharing the texts it was
// given (or the file's bytes they hold), not decoded.
std::optional<StoredList> asStoredList(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    StoredList list;
    const QVariantList items = value.toList();
    if (items.isEmpty()) return std::nullopt;
    list.texts.reserve(size_t(items.size()));
    for (const QVariant& item : items) {
        if (item.metaType() == QMetaType::fromType<StoredText>()) list.texts.push_back(item.value<StoredText>());
        else if (item.typeId() == QMetaType::QString) list.texts.emplace_back(item.toString());
        else return std::nullopt;
    }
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

} // namespace

DefaultsFileWriter::Outcome DefaultsFileWriter::write(const Batch& batch) {
    // A folder the user made keeps the mode they gave it.
    if (const int error = makeFolder(QFileInfo(path_).absolutePath(), S_IRWXU))
        return {Outcome::failed, {}, {}, writeFailureReason(error)};
    OwnerLockFile fileLock(path_ + QStringLiteral(".lock"));
    if (!fileLock.lock()) return {Outcome::failed, {}, {}, fileLock.failure()};
    if (!std::exchange(swept_, true)) sweep();
    // Another process's keys since our last look are kept: read again first.
    QJsonObject object = batch.base;
    DefaultsFileCopy::KeptValues kept = batch.kept;
    StoredLists lists = batch.lists;
    const DefaultsFileCopy::Stamp stamp = DefaultsFileCopy::stampOf(path_);
    if (!batch.baseStamp || *batch.baseStamp != stamp) {
        DefaultsFileCopy::Loaded now = DefaultsFileCopy::read(path_);
        if (now.status == DefaultsFileCopy::Read::broken) return {Outcome::broken, {}, stamp, {}};
        if (now.status == DefaultsFileCopy::Read::unreadable) return {Outcome::unreadable, {}, stamp, now.error};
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
        const QJsonValue json = JsonDefaultsStore::toJson(it.value());
        if (!json.isUndefined()) object.insert(it.key(), json);
    }
    // Every byte or nothing: a short file never takes the good one's place.
    if (const int error = replaceWholeFile(path_, serialized(object, kept, lists).views(), S_IRUSR | S_IWUSR)) {
        const QString target = linkTarget(path_);
        return {Outcome::failed, {}, {}, target == path_ ? writeFailureReason(error)
                                                         : QStringLiteral("%1, where it links to: %2").arg(target, writeFailureReason(error))};
    }
    return {Outcome::written, std::move(object), DefaultsFileCopy::stampOf(path_), {}, std::move(kept), std::move(lists)};
}

void DefaultsFileWriter::sweep() {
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

WriterThread::~WriterThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void WriterThread::ask() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wanted_ = true;
    wake_.notify_all();
}

void WriterThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (wanted_ && ready_()); });
        if (stopping_) return;
        wanted_ = false;
        work_(lock);
        done_.notify_all();
    }
}

} // namespace tw
