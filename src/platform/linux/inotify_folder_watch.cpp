/*
 * Watches a folder for entries created in it or moved into it, and for the loss of the folder
 * itself. Each watch has its own inotify descriptor, owned by the token; a socket notifier wakes
 * the token from the event loop, and it reads what is waiting before it makes at most one
 * callback. Destroying the token ends the watch.
 */
#include "platform/linux/inotify_folder_watch.h"

#include "platform/native_names.h"

#include <QSocketNotifier>
#include <array>
#include <sys/inotify.h>
#include <unistd.h>

namespace tw {

namespace {

class InotifyToken final : public FolderWatchToken {
public:
    InotifyToken(int fd, std::function<void(const QStringList&)> changed, std::function<void()> gone)
        : fd_(fd), changed_(std::move(changed)), gone_(std::move(gone)), notifier_(fd, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { drain(); });
    }
    ~InotifyToken() override {
        // Turned off before the descriptor is closed, so the notifier does not watch a number that
        // is closed or in use again.
        notifier_.setEnabled(false);
        ::close(fd_);
    }

private:
    void drain() {
        bool changed = false, gone = false;
        QStringList appeared;
        // Aligned because the bytes are read in place as inotify_event; a read returns whole
        // events, so none is split between two rounds.
        alignas(inotify_event) std::array<char, 16384> buffer{};
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                    gone = true;
                } else {
                    changed = true; // an overflow too: what came is unknown
                    if (event->len > 0) appeared << nativeNames::decode(event->name);
                }
                // An event without a name is the 16 byte header alone; one whose padded name has
                // `len` 16 takes 32 bytes.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // Loss of the folder outranks the entries read with it: `appeared` is then not reported.
        if (gone) {
            notifier_.setEnabled(false);
            if (gone_) gone_(); // may destroy this token: nothing after it
            return;
        }
        if (changed && changed_) changed_(appeared);
    }

    int fd_;
    std::function<void(const QStringList&)> changed_;
    std::function<void()> gone_;
    QSocketNotifier notifier_;
};

} // namespace

std::unique_ptr<FolderWatchToken> InotifyFolderWatch::watch(const QString& folder,
                                                            std::function<void(const QStringList&)> changed,
                                                            std::function<void()> gone) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    // Only directories: a watch never opens a file, so a pipe cannot block it.
    // Entries only: writes into a file would wake us for every block written.
    const uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd, nativeNames::encode(folder).constData(), mask) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<InotifyToken>(fd, std::move(changed), std::move(gone));
}

} // namespace tw
