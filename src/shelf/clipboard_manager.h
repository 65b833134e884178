#pragma once

#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "shelf/clipboard_entry.h"

#include <QObject>

#include <optional>
#include <utility>
#include <vector>

namespace tw {

class Clipboard;
struct ClipboardOffer;
class FrontmostApp;
class Settings;
class ShelfManager;

// The clipboard history: follows the clipboard's change signal, records each
// new text, image or file list newest first, and keeps the texts across
// restarts.
class ClipboardManager : public QObject {
    Q_OBJECT
public:
    static constexpr int storedTextLimit = 50;
    // Longer texts (in UTF-8 bytes) are not recorded: the history is stored
    // in the settings file and would make every write of it slow.
    static constexpr qsizetype textByteLimit = 1 << 20;
    // What the image entries may hold in memory together; the oldest
    // unpinned ones go first.
    static constexpr qint64 imageByteBudget = qint64(64) << 20;
    // Contents marked with one of these are never recorded.
    static const QStringList& markerTypes();

    // Restores the stored texts.
    ClipboardManager(Settings& settings, MainQueue& queue, Clipboard& clipboard, FrontmostApp& frontmost,
                     ShelfManager& shelf, qint64 imageBudget = imageByteBudget);
    ~ClipboardManager() override;

    // Follows "clipboardHistoryEnabled" and watches the clipboard while it
    // is on.
    void start();
    bool isWatching() const { return watching_; }

    const std::vector<ClipboardEntry>& entries() const { return entries_; }
    // False when the clipboard could not be taken, or the entry's files
    // were cut and have moved away.
    bool copyBack(const ClipboardEntry& entry);
    // Marks the cuts whose files have left the places they name (pasted
    // elsewhere): looked at when the history shows.
    void noticeMovedFiles();
    void togglePin(const ClipboardEntry& entry);
    void remove(const ClipboardEntry& entry);
    // Removes the unpinned entries.
    void clear();
    // Pinned first, then newest first; the query matches the captions.
    std::vector<ClipboardEntry> filtered(const QString& query) const;
    bool sendToShelf(const ClipboardEntry& entry);
    void injectPreviewEntries(const std::vector<std::pair<ClipboardPayload, std::optional<QString>>>& samples);
    void persist();

signals:
    void changed();

private:
    void restore();
    // The stored texts as entries, after those there are.
    void restoreTexts(const std::vector<StoredText>& texts);
    // Where another program changed the stored history since it was last
    // read or written, its texts are the history's now, as at a start.
    void takeOutsideEdit();
    void restartWatching();
    void examine(const ClipboardOffer& offer);
    void record(ClipboardPayload payload, std::optional<QString> source, bool cut = false);
    void keepImagesWithinBudget();
    void persistPinned();

    Settings& settings_;
    MainQueue& queue_;
    Clipboard& clipboard_;
    FrontmostApp& frontmost_;
    ShelfManager& shelf_;
    qint64 imageBudget_;
    std::vector<ClipboardEntry> entries_;
    // The history as the store held it when last read or written.
    std::vector<StoredText> storedHistory_;
    bool watching_ = false;
    qint64 lastChangeCount_ = 0;
    NotificationCenter::Subscription settingsSubscription_;
};

} // namespace tw
