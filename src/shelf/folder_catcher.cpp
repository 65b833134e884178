#include "shelf/folder_catcher.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/file_ops.h"
#include "platform/folder_watch.h"

#include <QFileInfo>
#include <algorithm>

namespace tw {

namespace {
// A file created just before the listing of a restart is still new.
constexpr double creationMargin = 2;
constexpr Seconds stableInterval = 1.0;
// A timer may fire a little before its due time.
constexpr Seconds dueSlack = 0.005;
// Settled files handed on per turn of the queue.
constexpr int handOnSlice = 32;
// Fresh names looked at, and size checks made, per turn of the queue: each
// costs a few file-system calls, so a folder that gained thousands of files
// at once never holds the main thread for long.
constexpr int lookSlice = 256;
} // namespace

FolderCatcher::FolderCatcher(FolderCatcherServices services, Rules rules, QObject* parent)
    : QObject(parent), services_(std::move(services)), rules_(std::move(rules)) {}

FolderCatcher::~FolderCatcher() = default;

void FolderCatcher::start() {
    // A reset (no key) counts as a change of every key, so the watchers follow it.
    settingsSubscription_ = services_.notifications.observe(notice::settingsChanged, [this](const Notification& n) {
        if (n.concerns(rules_.setting.key())) restart();
    });
    // The first look at the folder (a settings lookup, a listing that may be
    // long) waits until the panels are up.
    firstLook_ = services_.queue.after(0, [this] { restart(); });
}

void FolderCatcher::stop() {
    rescan_.cancel();
    lookAgain_.cancel();
    watch_.reset();
    setWaiting(false);
}

void FolderCatcher::restart() {
    firstLook_.cancel();
    stop();
    // Names not looked at yet are in the new listing, so never caught.
    toConsider_.clear();
    considerNext_.cancel();
    if (!services_.settings.get(rules_.setting)) return;
    folder_ = folder();
    if (folder_.isEmpty()) return;
    startedAt_ = services_.queue.clock().now();
    unsettled_.clear();
    appeared_.clear();
    if (!isFolder(folder_)) {
        seen_.clear();
        awaitFolder();
        return;
    }
    const QStringList names = services_.files.entries(folder_).value_or(QStringList());
    seen_ = QSet<QString>(names.begin(), names.end());
    startWatch();
}

std::optional<QString> FolderCatcher::waitingFor() const {
    return waiting_ ? std::optional(folder_) : std::nullopt;
}

void FolderCatcher::setWaiting(bool waiting) {
    if (waiting_ == waiting) return;
    waiting_ = waiting;
    if (waiting) DiagnosticLog::write(rules_.category, QStringLiteral("waiting for %1 to be created").arg(folder_));
    emit changed();
}

void FolderCatcher::awaitFolder() {
    watch_.reset();
    // The nearest folder above it that is there now: what it is made in
    // shows there first.
    QString parent = folder_;
    do parent = QFileInfo(parent).absolutePath();
    while (!isFolder(parent) && parent != QFileInfo(parent).absolutePath());
    // Each turn of the queue at most one look, from outside the watch's own callback.
    auto lookAgain = [this] {
        if (!lookAgain_.isPending()) lookAgain_ = services_.queue.after(0, [this] { parentChanged(); });
    };
    watch_ = services_.folders.watch(parent, [lookAgain](const QStringList&) { lookAgain(); }, [this, lookAgain] {
        awaitedParent_.clear();
        lookAgain();
    });
    if (!watch_) DiagnosticLog::write(rules_.category, QStringLiteral("could not watch ") + parent);
    awaitedParent_ = parent;
    setWaiting(true);
    // Made between the look and the watch.
    if (isFolder(folder_)) lookAgain();
}

void FolderCatcher::parentChanged() {
    if (!waiting_) return;
    if (!isFolder(folder_)) {
        // A folder on the way was made (or the one watched went): watch the nearest again.
        QString parent = QFileInfo(folder_).absolutePath();
        while (!isFolder(parent) && parent != QFileInfo(parent).absolutePath())
            parent = QFileInfo(parent).absolutePath();
        if (parent != awaitedParent_) awaitFolder();
        return;
    }
    watch_.reset();
    // The folder is younger than the watch, so all it holds is new.
    seen_.clear();
    unsettled_.clear();
    appeared_.clear();
    waiting_ = false;
    if (startWatch()) scan();
    emit changed();
}

bool FolderCatcher::startWatch() {
    watch_ = services_.folders.watch(
        folder_, [this](const QStringList& names) { entriesAppeared(names); }, [this] { folderGone(); });
    if (!watch_) {
        DiagnosticLog::write(rules_.category, QStringLiteral("could not watch ") + folder_);
        return false;
    }
    DiagnosticLog::write(rules_.category, QStringLiteral("watching ") + folder_);
    return true;
}

void FolderCatcher::followAwaitedFolder() {
    const QString next = folder();
    if (next.isEmpty() || next == folder_) return;
    stop();
    folder_ = next;
    // The folder is younger than the watch, so all it holds is new; a file
    // moved in with it still has its old creation date and is passed over.
    seen_.clear();
    unsettled_.clear();
    appeared_.clear();
    if (startWatch()) scan();
}

void FolderCatcher::folderGone() {
    DiagnosticLog::write(rules_.category, QStringLiteral("stopped watching %1: the folder is gone").arg(folder_));
    // Deferred: the watch that reported it is still on the stack. A folder
    // made again under the same name is watched again.
    lookAgain_ = services_.queue.after(0, [this] {
        rescan_.cancel();
        awaitFolder();
    });
}

void FolderCatcher::entriesAppeared(const QStringList& names) {
    for (const QString& name : names) appeared_.insert(name);
    scheduleScan();
}

void FolderCatcher::scheduleScan() {
    rescan_ = services_.queue.after(rules_.scanDelay, [this] { scan(); });
}

void FolderCatcher::scan() {
    const QStringList names = services_.files.entries(folder_).value_or(QStringList());
    // A browser renames the finished download over its empty placeholder,
    // which may have run out of size checks long before.
    const qsizetype before = qsizetype(toConsider_.size());
    for (const QString& name : names) {
        const bool fresh = !seen_.contains(name);
        if (fresh) seen_.insert(name);
        if (name.startsWith('.')) continue;
        if (fresh) toConsider_.push_back(folder_ + QLatin1Char('/') + name);
        else if (appeared_.contains(name) && unsettled_.contains(folder_ + QLatin1Char('/') + name))
            toConsider_.push_back(folder_ + QLatin1Char('/') + name);
    }
    appeared_.clear();
    // Looked at from the next turn on: the listing was this one's work.
    if (qsizetype(toConsider_.size()) > before && !considerNext_.isPending())
        considerNext_ = services_.queue.after(0, [this] { considerSome(); });
    const QString awaited = awaitedFolder();
    if (!awaited.isEmpty() && isFolder(awaited)) followAwaitedFolder();
}

void FolderCatcher::considerSome() {
    for (int i = 0; i < lookSlice && !toConsider_.empty(); ++i) {
        const QString path = std::move(toConsider_.front());
        toConsider_.pop_front();
        consider(path);
    }
    if (!toConsider_.empty()) considerNext_ = services_.queue.after(0, [this] { considerSome(); });
}

bool FolderCatcher::isFolder(const QString& path) const { return services_.files.kind(path) == FileKind::folder; }

bool FolderCatcher::isRegularFile(const QString& path) const { return services_.files.kind(path) == FileKind::regular; }

bool FolderCatcher::isFresh(const QString& path) const {
    const auto created = services_.files.creationTime(path);
    return created && *created >= startedAt_ - creationMargin;
}

void FolderCatcher::waitUntilStable(const QString& path, std::function<void(const QString&)> stable) {
    unsettled_.insert(path);
    const quint64 id = ++lastCheckId_;
    checkIds_.insert(path, id);
    sizeChecks_.push_back({path, services_.files.size(path), 0, services_.queue.clock().monotonic() + stableInterval,
                           id, std::move(stable)});
    armSizeCheck();
}

void FolderCatcher::armSizeCheck() {
    if (sizeTimer_.isPending() || sizeChecks_.empty()) return;
    const Seconds wait = std::max(0.0, sizeChecks_.front().due - services_.queue.clock().monotonic());
    sizeTimer_ = services_.queue.after(wait, [this] { checkSizes(); });
}

void FolderCatcher::checkSizes() {
    const Seconds now = services_.queue.clock().monotonic();
    // What is left of a long run of due checks is taken up on the next turn.
    for (int made = 0; made < lookSlice && !sizeChecks_.empty() && sizeChecks_.front().due <= now + dueSlack;) {
        SizeCheck check = std::move(sizeChecks_.front());
        sizeChecks_.pop_front();
        const auto current = checkIds_.constFind(check.path);
        if (current == checkIds_.constEnd() || *current != check.id) continue; // replaced by a newer one
        ++made;
        if (rules_.giveUpWhenGone && !services_.files.exists(check.path)) {
            checkIds_.erase(current);
            continue;
        }
        const qint64 size = services_.files.size(check.path);
        // A file of 0 bytes is not finished yet.
        if (size > 0 && size == check.size) {
            checkIds_.erase(current);
            unsettled_.remove(check.path);
            settled_.emplace_back(check.path, std::move(check.stable));
            continue;
        }
        if (check.attempt >= rules_.lastAttempt) {
            checkIds_.erase(current);
            continue;
        }
        check.size = size;
        ++check.attempt;
        check.due = now + stableInterval;
        sizeChecks_.push_back(std::move(check));
    }
    armSizeCheck();
    if (!settled_.empty() && !handOn_.isPending()) handOnSettled();
}

void FolderCatcher::handOnSettled() {
    for (int i = 0; i < handOnSlice && !settled_.empty(); ++i) {
        auto [path, stable] = std::move(settled_.front());
        settled_.pop_front();
        stable(path);
    }
    if (!settled_.empty()) {
        handOn_ = services_.queue.after(0, [this] { handOnSettled(); });
        return;
    }
    settledTogether();
}

} // namespace tw
