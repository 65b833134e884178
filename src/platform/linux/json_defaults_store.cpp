/*
 * Keeps settings in one JSON file that other processes may change too. A change goes into
 * `pending_`; with a queue, a timer gathers changes, then a batch moves to `inFlight_` while the
 * writer thread writes the file without the mutex, and `publish` takes in the outcome. Reads look
 * at waiting changes, then at those in flight, then at the copy of the file, which is loaded again
 * when the file's stamp differs. A file found broken gets time to settle before it is moved aside.
 */
#include "platform/linux/json_defaults_store.h"

#include "platform/linux/broken_file_aside.h"
#include "platform/linux/owner_lock_file.h"
#include "platform/whole_file_write.h"

#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <chrono>
#include <cstring>

namespace tw {

namespace {

// An object with this as its only key stands for a byte array in base64: the bytes `hi` are stored
// as {"$data": "aGk="}.
const QString dataKey = QStringLiteral("$data");

} // namespace

struct JsonDefaultsStore::ReadAhead::Done {
    Stamp stamp;
    Loaded loaded;
};

// The thread writes into `done_` through a plain pointer, so the result may be used only after
// wait(), and the destructor joins before the memory goes.
JsonDefaultsStore::ReadAhead::ReadAhead(QString filePath)
    : path_(std::move(filePath)), done_(std::make_unique<Done>()),
      // Stamped before it is read, as the store's own look does.
      reader_([path = path_, done = done_.get()] {
          done->stamp = DefaultsFileCopy::stampOf(path);
          done->loaded = DefaultsFileCopy::read(path);
      }) {}

JsonDefaultsStore::ReadAhead::~ReadAhead() { wait(); }

void JsonDefaultsStore::ReadAhead::wait() {
    if (reader_.joinable()) reader_.join();
}

JsonDefaultsStore::JsonDefaultsStore(QString filePath, MainQueue* queue, Report report,
                                     std::unique_ptr<ReadAhead> readAhead)
    : path_(std::move(filePath)), queue_(queue), report_(std::move(report)), settleJob_([this] { settle(); }),
      fileWriter_(path_, [this](const QString& message) { report_(message); }),
      writer_(
          mutex_, [this] { return canWrite(); },
          [this](std::unique_lock<std::mutex>& lock) {
              const DefaultsFileWriter::Batch batch = takeBatch();
              // The slow file work runs without the mutex, so reads and changes go on meanwhile;
              // `writing_`, set by takeBatch, keeps a second write from starting.
              lock.unlock();
              Outcome outcome = fileWriter_.write(batch);
              lock.lock();
              publish(std::move(outcome));
          }) {
    // The file writer reaches `report_` through a lambda that looks it up at each call, so this
    // default serves it as well.
    if (!report_) report_ = [](const QString& message) { qWarning("%s", qUtf8Printable(message)); };
    if (readAhead && readAhead->path_ == path_) look_.readAhead = std::move(readAhead);
}

JsonDefaultsStore::~JsonDefaultsStore() {
    // flush() takes the mutex itself, so it has to run before the lock below.
    flush();
    std::lock_guard lock(mutex_);
    lifetime_.end();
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
    // Numbers are stored as doubles: an integer 3 reads back as 3.0, and integers are exact only
    // up to 2^53.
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
    // An invalid QVariant, which removeKeys puts in for a removed key, ends here too: undefined
    // means absent.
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
    // A JSON null gives an invalid QVariant, so value() answers the same for it as for a missing
    // key.
    default: return {};
    }
}

// Compared with the last message only, so a failure met at each access is told once; a good read
// clears it, and the same trouble can be told anew.
void JsonDefaultsStore::reportOnce(const QString& message) const {
    if (message == look_.lastReport) return;
    look_.lastReport = message;
    report_(message);
}

void JsonDefaultsStore::load() const {
    // Moved out of the member, so what was read ahead is used once at most.
    if (std::unique_ptr<ReadAhead> ahead = std::move(look_.readAhead)) {
        ahead->wait();
        // Changed since: read again.
        if (const Stamp stamp = DefaultsFileCopy::stampOf(path_); stamp == ahead->done_->stamp)
            return take(ahead->done_->loaded, stamp);
    }
    // A change made between the stamp and the read leaves the older stamp behind, and the next
    // look reads again; in the other order that change would go unnoticed.
    const Stamp stamp = DefaultsFileCopy::stampOf(path_);
    take(DefaultsFileCopy::read(path_), stamp);
}

void JsonDefaultsStore::take(const Loaded& loaded, const Stamp& stamp) const {
    // Kept for a broken file as well, so it is not parsed again at each access until it changes.
    look_.file.stamp(stamp);
    switch (loaded.status) {
    case Read::ok:
        if (look_.file.take(loaded, stamp))
            for (const QString& notice : loaded.notices) report_(notice);
        look_.unreadable = false;
        look_.lastReport.clear();
        // What waited for it is written once the settle timer looks again.
        look_.unsettled = false;
        return;
    case Read::unreadable:
        look_.file.forget();
        look_.unreadable = true;
        look_.unsettled = false;
        look_.settleTimer.cancel();
        reportOnce(QStringLiteral("cannot read %1 (%2); using the default settings and not writing it")
                       .arg(path_, loaded.error));
        return;
    case Read::broken:
        // Perhaps an editor saving in place: keep what we had and wait.
        look_.unreadable = false;
        // Holds back writes through canWrite(), while new changes still gather in `pending_`.
        look_.unsettled = true;
        awaitQuiet();
        return;
    }
}

void JsonDefaultsStore::awaitQuiet() const {
    // With no queue there is no timer to wait on, so the broken file is dealt with at once.
    if (!queue_) return setAsideBroken();
    // A running timer is left alone, with the stamp it began with: a change since then shows in
    // settle() as a difference.
    if (look_.settleTimer.isPending()) return;
    look_.settleStamp = look_.file.stamp().value_or(Stamp{});
    look_.settleTimer = queue_->after(settleDelay, settleJob_);
}

void JsonDefaultsStore::settle() {
    std::lock_guard lock(mutex_);
    // The same stamp as when the timer was set means that nobody wrote to the file during the
    // delay.
    if (look_.unsettled && DefaultsFileCopy::stampOf(path_) == look_.settleStamp) {
        setAsideBroken();
        // Setting aside may have left the file unreadable or still unsettled; requestWrite checks
        // for both before it writes.
        return requestWrite();
    }
    // Still changing: look at it as it is now, and wait again if need be.
    if (look_.unsettled) load();
    // Good again: what waited for it goes now.
    if (!look_.unsettled && !pending_.isEmpty()) scheduleFlush();
}

void JsonDefaultsStore::setAsideBroken() const {
    // Held until the return, so that a process using the same lock file cannot replace the file
    // between the second read and the move.
    OwnerLockFile fileLock(path_ + QStringLiteral(".lock"));
    if (!fileLock.tryLock(1000)) {
        reportOnce(QStringLiteral("cannot look at %1 again: %2").arg(path_, fileLock.failure()));
        look_.settleStamp = Stamp{};
        if (queue_) look_.settleTimer = queue_->after(settleDelay, settleJob_);
        return;
    }
    // Another process may have written it whole meanwhile.
    const Stamp stamp = DefaultsFileCopy::stampOf(path_);
    const Loaded again = DefaultsFileCopy::read(path_);
    if (again.status != Read::broken) return take(again, stamp);
    look_.unsettled = false;
    const auto aside = setFileAside(path_);
    if (const int* error = std::get_if<int>(&aside)) {
        // Never overwritten: treated as unreadable until someone looks at it.
        look_.unreadable = true;
        look_.file.forget();
        reportOnce(QStringLiteral("%1 %2 and could not be moved aside (%3); it is left as it is and writes to it fail")
                       .arg(path_, again.error, QString::fromLocal8Bit(std::strerror(*error))));
        return;
    }
    report_(look_.file.holdsSettings()
                ? QStringLiteral("%1 %2; moved it to %3 and kept the settings read before")
                      .arg(path_, again.error, std::get<QString>(aside))
                : QStringLiteral("%1 %2; moved it to %3 and started with empty defaults")
                      .arg(path_, again.error, std::get<QString>(aside)));
    // Stamped anew after the move: with the old stamp the next look would see a change and load
    // again over the settings kept here.
    look_.file.stamp(DefaultsFileCopy::stampOf(path_));
    // What the file held before it broke goes back into a whole file.
    look_.rewrite = !look_.file.isEmpty();
}

std::optional<StoredTexts> JsonDefaultsStore::texts(const QString& key) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    // Newest first: a change still waiting hides one being written, and that hides the file.
    if (const auto waiting = pending_.constFind(key); waiting != pending_.constEnd()) return textsOf(*waiting);
    if (const auto going = inFlight_.constFind(key); going != inFlight_.constEnd()) return textsOf(*going);
    if (const StoredList* list = look_.file.list(key)) return StoredTexts{list->texts, 0};
    const auto it = look_.file.object().constFind(key);
    return it == look_.file.object().constEnd() ? std::nullopt : textsOf(fromJson(*it));
}

// A removed key is found among the changes as an invalid value and answered as such, so the old
// value in the file does not show through before the removal is written.
QVariant JsonDefaultsStore::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    // As it will read back from the file (an integer as a number, …).
    if (const auto waiting = pending_.constFind(key); waiting != pending_.constEnd()) return fromJson(toJson(*waiting));
    if (const auto going = inFlight_.constFind(key); going != inFlight_.constEnd()) return fromJson(toJson(*going));
    const QJsonValue stored = look_.file.value(key);
    return stored.isUndefined() ? QVariant() : fromJson(stored);
}

QJsonValue JsonDefaultsStore::jsonValue(const QString& key) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    // Missing and removed keys are answered with null, not undefined.
    const auto defined = [](QJsonValue v) { return v.isUndefined() ? QJsonValue() : v; };
    if (const auto waiting = pending_.constFind(key); waiting != pending_.constEnd()) return defined(toJson(*waiting));
    if (const auto going = inFlight_.constFind(key); going != inFlight_.constEnd()) return defined(toJson(*going));
    return defined(look_.file.value(key));
}

// Needs the mutex held. An access normally costs one look at the stamp; the contents are read only
// when it differs from the one kept.
void JsonDefaultsStore::refreshIfChanged() const {
    // Our own write under way changes the file; its outcome says what is there.
    if (writing_) return;
    if (look_.file.stamp() && *look_.file.stamp() == DefaultsFileCopy::stampOf(path_)) return;
    load();
}

bool JsonDefaultsStore::hasPendingWrites() const {
    std::lock_guard lock(mutex_);
    // `rewrite` counts although no key changed: settings kept from before the file broke still
    // have to go back into it.
    return !pending_.isEmpty() || writing_ || look_.rewrite;
}

// A later change to the same key replaces the earlier one, so only the last value is written; an
// invalid value stands for removal.
void JsonDefaultsStore::change(const QString& key, const QVariant& value) {
    // Kept as it came (a shared copy): converted once, when written.
    pending_.insert(key, value);
}

// Looks at the file first, so one that has changed and reads well takes changes again. A broken
// file does not refuse them: they wait until it is settled.
bool JsonDefaultsStore::writable() {
    refreshIfChanged();
    if (!look_.unreadable) return true;
    reportOnce(QStringLiteral("not writing %1: it cannot be read, so it is left as it is").arg(path_));
    return false;
}

void JsonDefaultsStore::setValue(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    // A change refused here is dropped, not kept for later.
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

void JsonDefaultsStore::scheduleFlush() {
    if (!queue_) return requestWrite();
    // A running timer is not restarted, so steady changes cannot put the write off: were the delay
    // 1 s, changes at 0, 0.4 and 0.9 s would all go out in one write at 1 s.
    if (!flushTimer_.isPending())
        flushTimer_ = queue_->after(coalesceDelay, [this] {
            std::lock_guard lock(mutex_);
            requestWrite();
        });
}

// Needs the mutex held. The writer thread uses the same test, so a request that has lost its
// reason by the time it wakes writes nothing.
bool JsonDefaultsStore::canWrite() const {
    return !look_.unsettled && !look_.unreadable && !writing_ && (!pending_.isEmpty() || look_.rewrite);
}

void JsonDefaultsStore::requestWrite() {
    if (!canWrite()) return;
    if (!queue_) {
        // Without a queue the caller waits, as it asked to.
        publish(fileWriter_.write(takeBatch()));
        return;
    }
    writer_.ask();
}

// Needs the mutex held, and has to be followed by publish(), which ends `writing_`. Emptying
// `pending_` lets changes made during the write gather apart; the copy in `inFlight_` answers
// reads until then and can be given back if the write fails.
DefaultsFileWriter::Batch JsonDefaultsStore::takeBatch() {
    const DefaultsFileCopy& file = look_.file;
    DefaultsFileWriter::Batch batch{std::exchange(pending_, {}), file.object(), file.kept(), file.lists(), file.stamp()};
    inFlight_ = batch.changes;
    writing_ = true;
    return batch;
}

void JsonDefaultsStore::publish(Outcome outcome) {
    writing_ = false;
    // Changes made since stay newer than the ones that could not go out.
    auto giveBack = [this] {
        // With a key in flight as 1 and set to 2 during the write, `pending_` already holds 2 and
        // the 1 is let go.
        for (auto it = inFlight_.cbegin(); it != inFlight_.cend(); ++it)
            if (!pending_.contains(it.key())) pending_.insert(it.key(), it.value());
        inFlight_.clear();
    };
    switch (outcome.kind) {
    case Outcome::written:
        // The copy takes on the written file's stamp, so our own write is not taken for another
        // process's change.
        look_.file.wrote(std::move(outcome.object), std::move(outcome.kept), std::move(outcome.lists), outcome.stamp);
        inFlight_.clear();
        look_.rewrite = false;
        savedAgain();
        return;
    case Outcome::broken:
        giveBack();
        look_.file.stamp(outcome.stamp);
        look_.unsettled = true;
        // A write made by flush() or without a queue runs on the caller's thread and goes straight
        // on. The writer thread is asked only where there is a queue, so `queue_` is set below.
        if (!writer_.isCurrent()) return awaitQuiet();
        // Timers belong to the main thread.
        queue_->post(lifetime_, [this] {
            std::lock_guard lock(mutex_);
            // Tested again because the file may have been read well, or another write begun,
            // before this runs.
            if (look_.unsettled && !writing_) awaitQuiet();
        });
        return;
    case Outcome::unreadable:
        // These changes are not given back, just as setValue takes none while the file cannot be
        // read.
        inFlight_.clear();
        look_.file.forget();
        look_.unreadable = true;
        look_.file.stamp(outcome.stamp);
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
    return failures_.reason();
}

void JsonDefaultsStore::observeSaveFailure(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    saveFailureObserver_ = std::move(observer);
}

void JsonDefaultsStore::saveFailed(const QString& reason) {
    const bool changed = failures_.failed(reason);
    reportOnce(QStringLiteral("cannot write %1: %2; what changed is kept and written as soon as it can be")
                   .arg(path_, reason));
    if (!queue_) return;
    onMainThread([this, changed] {
        // Before the lock, as it takes the mutex itself and the mutex cannot be taken twice.
        if (changed) tellSaveFailureChanged();
        std::lock_guard lock(mutex_);
        retryLater();
    });
}

void JsonDefaultsStore::savedAgain() {
    if (!failures_.succeeded()) return;
    look_.lastReport.clear();
    report_(QStringLiteral("%1 is written again; what changed meanwhile is stored").arg(path_));
    if (!queue_) return;
    onMainThread([this] {
        tellSaveFailureChanged();
        std::lock_guard lock(mutex_);
        failures_.cancel();
    });
}

// Needs a queue; both callers return before this when there is none.
void JsonDefaultsStore::onMainThread(std::function<void()> work) {
    // Timers and observers belong to the main thread; the store may be gone by then.
    queue_->post(lifetime_, std::move(work));
}

// The observer is copied under the mutex and called without it, so it may call back into the
// store, for instance to ask for saveFailure().
void JsonDefaultsStore::tellSaveFailureChanged() {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        observer = saveFailureObserver_;
    }
    if (observer) observer();
}

void JsonDefaultsStore::retryLater() {
    // Only while something waits.
    if (pending_.isEmpty() && !look_.rewrite) return;
    // requestWrite tests again when the time comes, since a flush may have written everything by
    // then.
    failures_.retryLater(*queue_, [this] {
        std::lock_guard lock(mutex_);
        requestWrite();
    });
}

void JsonDefaultsStore::settleHere(std::unique_lock<std::mutex>& lock) {
    // At the end there is no later: wait for the quiet second here.
    look_.settleTimer.cancel();
    using namespace std::chrono;
    const auto quiet = duration_cast<steady_clock::duration>(duration<double>(settleDelay));
    // Bounds the wait for a file that never rests. Were the delay 1 s, a file last changed at 0.6
    // s would count as quiet at about 1.6 s, and one that keeps changing would be dealt with at
    // about 5 s.
    const auto giveUp = steady_clock::now() + 5 * quiet;
    Stamp last = DefaultsFileCopy::stampOf(path_);
    auto since = steady_clock::now();
    while (look_.unsettled) {
        const auto now = steady_clock::now();
        if (now - since >= quiet || now >= giveUp) return setAsideBroken();
        // Let go while asleep so that other threads can use the store; one of them may read the
        // file well and clear `unsettled`, which ends the loop.
        lock.unlock();
        std::this_thread::sleep_for(milliseconds(50));
        lock.lock();
        if (const Stamp stamp = DefaultsFileCopy::stampOf(path_); stamp != last) {
            last = stamp;
            since = steady_clock::now();
            const Loaded again = DefaultsFileCopy::read(path_);
            // If it is still broken, the loop goes on with the quiet time counted from this
            // change.
            if (again.status != Read::broken) take(again, stamp);
        }
    }
}

bool JsonDefaultsStore::flush() {
    std::unique_lock lock(mutex_);
    flushTimer_.cancel();
    auto idle = [this] { return !writing_; };
    // A write can find the file broken once more, which calls for another round; the limit lets
    // the flush end even if that keeps happening.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Waiting releases the mutex, which the writer thread needs to publish its outcome.
        writer_.done().wait(lock, idle);
        if (look_.unsettled) settleHere(lock);
        // settleHere lets go of the mutex while it sleeps, so a new write may have begun.
        writer_.done().wait(lock, idle);
        // Written on this thread, so the outcome is known before the return.
        if (canWrite()) publish(fileWriter_.write(takeBatch()));
        // A write that failed for another reason also ends the loop: it is not tried again at
        // once.
        if (!look_.unsettled) break;
    }
    // False after a failed write, whose changes are back in `pending_`, and while settings kept
    // from a broken file are still unwritten.
    return pending_.isEmpty() && !look_.rewrite;
}

} // namespace tw
