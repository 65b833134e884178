#include "shelf/folder_catcher.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/file_facts.h"
#include "platform/folder_watch.h"

namespace tw {

namespace {
// A file created just before the listing of a restart is still new.
constexpr double creationMargin = 2;
constexpr Seconds stableInterval = 1.0;
} // namespace

FolderCatcher::FolderCatcher(FolderCatcherServices services, Rules rules, QObject* parent)
    : QObject(parent), services_(std::move(services)), rules_(std::move(rules)) {}

FolderCatcher::~FolderCatcher() = default;

void FolderCatcher::start() {
    // A reset (no key) counts as a change of every key, so the watchers follow it.
    settingsSubscription_ = services_.notifications.observe(notice::settingsChanged, [this](const Notification& n) {
        if (n.concerns(rules_.settingKey)) restart();
    });
    // The first look at the folder (a settings lookup, a listing that may be
    // long) waits until the panels are up.
    firstLook_ = services_.queue.after(0, [this] { restart(); });
}

void FolderCatcher::stop() {
    rescan_.cancel();
    watch_.reset();
}

void FolderCatcher::restart() {
    firstLook_.cancel();
    stop();
    if (!services_.settings.boolean(rules_.settingKey, true)) return;
    folder_ = folder();
    if (folder_.isEmpty()) return;
    const QStringList names = fileFacts::names(folder_);
    seen_ = QSet<QString>(names.begin(), names.end());
    unsettled_.clear();
    appeared_.clear();
    startedAt_ = services_.queue.clock().now();
    startWatch();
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
    // Deferred: the watch that reported it is still on the stack.
    services_.queue.post([this] { stop(); });
}

void FolderCatcher::entriesAppeared(const QStringList& names) {
    for (const QString& name : names) appeared_.insert(name);
    scheduleScan();
}

void FolderCatcher::scheduleScan() {
    rescan_ = services_.queue.after(rules_.scanDelay, [this] { scan(); });
}

void FolderCatcher::scan() {
    const QStringList names = fileFacts::names(folder_);
    QStringList fresh, again;
    for (const QString& name : names) {
        if (!seen_.contains(name)) fresh << name;
        else if (appeared_.contains(name) && unsettled_.contains(folder_ + QLatin1Char('/') + name)) again << name;
    }
    appeared_.clear();
    for (const QString& name : names) seen_.insert(name);
    // A browser renames the finished download over its empty placeholder,
    // which may have run out of size checks long before.
    for (const QString& name : fresh + again) {
        if (name.startsWith('.')) continue;
        consider(folder_ + QLatin1Char('/') + name);
    }
    const QString awaited = awaitedFolder();
    if (!awaited.isEmpty() && fileFacts::isDirectory(awaited)) followAwaitedFolder();
}

bool FolderCatcher::isFresh(const QString& path) const {
    const auto created = fileFacts::creationTime(path);
    return created && *created >= startedAt_ - creationMargin;
}

void FolderCatcher::waitUntilStable(const QString& path, std::function<void(const QString&)> stable, int attempt) {
    const auto first = fileFacts::size(path);
    unsettled_.insert(path);
    sizeChecks_[path] = services_.queue.after(stableInterval, [this, path, first, attempt, stable] {
        sizeChecks_.erase(path); // the token goes; this closure was copied out before it ran
        if (rules_.giveUpWhenGone && !fileFacts::exists(path)) return;
        const auto now = fileFacts::size(path);
        // A file of 0 bytes is not finished yet.
        if (now && first && *now == *first && *now > 0) {
            unsettled_.remove(path);
            stable(path);
            return;
        }
        if (attempt < rules_.lastAttempt) waitUntilStable(path, stable, attempt + 1);
    });
}

} // namespace tw
