#pragma once

#include "shelf/clipboard_entry.h"
#include "ui/view_host.h"

namespace tw {

class ClipboardManager;
class Settings;

// The clipboard tab's page: a search field, the count and "Clear" above one
// horizontally scrolling row of tiles, pinned entries first, then newest
// first. A click on a tile copies its entry back and flashes the tile for
// 1.2 s; its context menu copies, pins or unpins, sends to the shelf or
// removes. With the history off or empty a centred notice shows instead.
// The search text and the flash live as long as the page shows.
struct ClipboardView {
    static constexpr double tileWidth = 132, tileHeight = 96, searchWidth = 150;
    static constexpr Seconds flashDuration = 1.2;
    // Longer captions are cut before they are laid out: a tile shows four
    // short lines, and a copied text may run to megabytes.
    static constexpr int captionLimit = 300;

    static ui::Node view(ClipboardManager& clipboard, const Settings& settings);

    // "1 item", "7 items", "0 items".
    static QString countText(size_t count);
    // The symbol at the head of a tile.
    static QString kindSymbol(const ClipboardEntry& entry, bool justCopied);
    // A click whose copy did not take flashes these instead of the check mark.
    static inline const QString failedSymbol = QStringLiteral("exclamationmark.triangle");
    static inline const QString failedText = QStringLiteral("Not copied: another program kept the clipboard");
    static QColor failedColor() { return QColor(255, 159, 10); }
    // The tile's caption: the entry's preview, at most `captionLimit`
    // characters (ending in "…" when cut), found without copying the rest.
    static QString caption(const ClipboardEntry& entry);
};

} // namespace tw
