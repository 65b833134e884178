/*
 * Builds the clipboard page from the manager's entries and a small page state: the query text, a
 * hover flag per entry and one shared flash record. Typing, hovering and clicking change that
 * state, and the next build reads it back to filter the entries and choose each tile's look. A
 * click copies the entry back first, then records the outcome in the flash, and a timer on the
 * host's queue ends it. Click and menu actions carry their own copy of the entry, since the list
 * made for one build is gone by the time they run.
 */
#include "views/clipboard/clipboard_view.h"

#include "core/number_text.h"
#include "core/settings.h"
#include "platform/outside_text.h"
#include "shelf/clipboard_manager.h"
#include "views/controls/tones.h"

#include <QPointer>
#include <memory>

namespace tw {

namespace {

// The entry whose tile flashes, and the clearings its clicks scheduled. The
// page's state owns it; a clearing holds it only weakly, so one that comes
// due after the page (or the tile) went touches nothing.
struct CopyFlash {
    // Null while no tile flashes; the view tests for that before it compares ids.
    QUuid entry;
    // The clipboard could not be taken: the tile says so instead.
    bool failed = false;
    std::vector<TimerToken> clearings;
};
using FlashHandle = std::shared_ptr<CopyFlash>;

} // namespace

} // namespace tw

// Registers the handle's type so that it fits in a QVariant, which is how flashOf stores it. The
// macro belongs at global scope, which is why the namespace closes and reopens around it.
Q_DECLARE_METATYPE(tw::FlashHandle)

namespace tw {

using namespace ui;

namespace {

const QString queryKey = QStringLiteral("query");
const QString flashKey = QStringLiteral("flash");

// Returns the page's one flash record, made on the first call and then kept in the view state. As
// the handle is shared, a click changes the very record that the next build reads.
FlashHandle flashOf(ViewState& state) {
    FlashHandle flash = state.get<FlashHandle>(flashKey);
    if (!flash) {
        flash = std::make_shared<CopyFlash>();
        state.set(flashKey, QVariant::fromValue(flash));
    }
    return flash;
}

// Flashes `entry`'s tile now and clears it after the flash, unless another
// click has moved the flash on by then.
void startFlash(const ViewState& state, const std::weak_ptr<CopyFlash>& weak, const QUuid& entry, bool copied) {
    // The lock fails once the page's state has let go of the record, and without a host there is
    // no queue to schedule on. The copy has already been tried by then, so only the flash is
    // skipped.
    const FlashHandle flash = weak.lock();
    ViewHost* host = state.host();
    if (!flash || !host) return;
    flash->entry = entry;
    flash->failed = !copied;
    // Drops the tokens of clearings that have run, so the list holds the pending ones and the new
    // one, not one for every click since the page opened.
    std::erase_if(flash->clearings, [](const TimerToken& t) { return !t.isPending(); });
    // The callback takes record and host weakly, because either may be gone after 1.2 s. It clears
    // only while the flash still names its entry: with a click on A and one on B 0.5 s later, A's
    // clearing finds B at 1.2 s and leaves it, and B's own ends the flash at 1.7 s.
    flash->clearings.push_back(
        host->queue().after(ClipboardView::flashDuration, [weak, entry, view = QPointer<ViewHost>(host)] {
            const FlashHandle f = weak.lock();
            if (!f || f->entry != entry) return;
            f->entry = QUuid();
            if (view) view->animateNextRebuild(Animation::easeOut(0.2));
        }));
    // The record was changed through its pointer, not through state.set, so this call is what
    // tells the host that there is something new to show.
    host->animateNextRebuild(Animation::easeOut(0.15));
}

Node clipboardNotice(const QString& title, const QString& subtitle) {
    return vstack({symbol(QStringLiteral("doc.on.clipboard"), 24, QFont::Light, whiteAt(0.4)),
                   text(title, textStyle(12, QFont::Medium), whiteAt(0.65)).testTag("clipboard.notice.title"),
                   text(subtitle, textStyle(10), whiteAt(0.35)).testTag("clipboard.notice.subtitle")},
                  6)
        .frame(filling())
        .testTag("clipboard.notice");
}

Node capsuleButton(const QString& label, std::function<void()> action) {
    return text(label, textStyle(10, QFont::Medium), whiteAt(0.7))
        .padding(7, 3)
        .background(shape(ShapeSpec::capsule(), Fill::solid(whiteAt(0.1))))
        .button(std::move(action));
}

// The field shows the query from the state and writes each edit back under the same key, so the
// text has a single home and clearing it means setting that key to an empty string.
Node searchCapsule(const ViewState& state, const QString& query) {
    Node clear;
    if (!query.isEmpty()) {
        clear = symbol(QStringLiteral("xmark.circle.fill"), 9, QFont::Normal, whiteAt(0.4))
                    .button([state] { state.set(queryKey, QString()); })
                    .accessible(AccessibleRole::button, QStringLiteral("Clear search"))
                    .testTag("clipboard.search.clear");
    }
    Node field = textField(query, QStringLiteral("Search"), textStyle(10),
                           [state](const QString& t) { state.set(queryKey, t); })
                     .testTag("clipboard.search");
    return hstack({symbol(QStringLiteral("magnifyingglass"), 9, QFont::Normal, whiteAt(0.4)), field, clear}, 4)
        .padding(7, 3)
        .background(shape(ShapeSpec::capsule(), Fill::solid(whiteAt(0.08))))
        .frame(ClipboardView::searchWidth, std::nullopt);
}

// An entry with a picture shows its thumbnail at a fixed height of 58; any other shows its
// caption, wrapped to four lines at most.
Node tileContent(const ClipboardEntry& entry) {
    if (const ClipboardImage* picture = entry.payload.image()) {
        FlexFrame wide;
        wide.minWidth = 0;
        wide.maxWidth = infinity;
        // The thumbnail: the full image is decoded only to copy or send it.
        return image(picture->thumbnail, true)
            .frame(wide)
            .frame(std::nullopt, 58)
            .clipShape(ShapeSpec::roundedRect(4))
            .testTag("clipboard.tile.image");
    }
    TextStyle style = textStyle(10);
    style.wraps = true;
    style.lineLimit = 4;
    return text(ClipboardView::caption(entry), style, whiteAt(0.8)).testTag("clipboard.tile.caption");
}

// What one tile needs for one build. `entry` refers into the list made for that build, so the
// struct must not be kept beyond the call to tile(). The view sets at most one of `justCopied` and
// `copyFailed`.
struct TileInputs {
    const ClipboardEntry& entry;
    bool justCopied = false;
    bool copyFailed = false;
    bool hovering = false;
    QColor accent;
};

// A failed copy outranks a fresh one, and that outranks pinning, in symbol and border alike: a
// pinned tile that was just copied shows the check mark and the full accent border, not the pin
// and the half-transparent one.
Node tile(const TileInputs& in, ClipboardManager& clipboard, const ViewState& state, std::function<void()> action) {
    const ClipboardEntry& entry = in.entry;
    const bool tinted = in.justCopied || entry.isPinned;
    Node source;
    if (entry.sourceApp && !entry.sourceApp->isEmpty())
        source = text(*entry.sourceApp, textStyle(8), whiteAt(0.35)).testTag("clipboard.tile.source");
    const QString kind = in.copyFailed ? ClipboardView::failedSymbol : ClipboardView::kindSymbol(entry, in.justCopied);
    const QColor kindColor = in.copyFailed ? ClipboardView::failedColor() : tinted ? in.accent : whiteAt(0.5);
    const Node header =
        hstack({symbol(kind, 9, QFont::Medium, kindColor).testTag("clipboard.tile.kind"), source, spacer(0)}, 4);
    const QColor border = in.copyFailed     ? ClipboardView::failedColor()
                          : in.justCopied   ? in.accent
                          : entry.isPinned ? withAlpha(in.accent, 0.5)
                                           : whiteAt(0.08);
    // Keyed by the entry's id and not by its place in the row, so the hover stays with its entry
    // when a new one shifts the tiles. view() spells out the same key to read the flag, so the two
    // must change together.
    const QString hoverKey = QStringLiteral("hover.") + entry.id.toString(QUuid::WithoutBraces);
    ClipboardManager* history = &clipboard;
    // The menu actions run long after this build, when `entry` no longer refers to anything, so
    // each captures this copy.
    const ClipboardEntry copy = entry;
    std::vector<MenuItem> menu{
        {QStringLiteral("Copy"), [history, copy] { history->copyBack(copy); }},
        {entry.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), [history, copy] { history->togglePin(copy); }},
        {QStringLiteral("Send to Shelf"), [history, copy] { history->sendToShelf(copy); }},
        MenuItem::divider(),
        {QStringLiteral("Remove"), [history, copy] { history->remove(copy); }},
    };
    return vstack({header, tileContent(entry)}, 4, 0)
        .padding(7)
        .frame(ClipboardView::tileWidth, ClipboardView::tileHeight, align::topLeading)
        .background(shape(ShapeSpec::roundedRect(8), Fill::solid(whiteAt(in.hovering ? 0.14 : 0.08))))
        .overlay(strokedShape(ShapeSpec::roundedRect(8), Stroke{.color = border, .width = 1})
                     .testTag("clipboard.tile.border"))
        .scaleEffect(in.hovering ? 1.03 : 1.0)
        .button(std::move(action))
        .onHover([state, hoverKey](bool inside) { state.set(hoverKey, inside, Animation::easeOut(0.15)); })
        .toolTip(in.copyFailed   ? ClipboardView::failedText
                 : in.justCopied ? QStringLiteral("Copied")
                                 : ClipboardView::caption(entry))
        .accessible({.role = AccessibleRole::listItem,
                     .name = ClipboardView::caption(entry),
                     .description = entry.isPinned ? QStringLiteral("Pinned") : QString()})
        .contextMenu(std::move(menu))
        .id(entry.id.toString(QUuid::WithoutBraces));
}

} // namespace

QString ClipboardView::countText(size_t count) {
    return localNumber(qint64(count)) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
}

// State comes before kind: a pinned picture shows the pin, and the check mark while it flashes as
// copied.
QString ClipboardView::kindSymbol(const ClipboardEntry& entry, bool justCopied) {
    if (justCopied) return QStringLiteral("checkmark");
    if (entry.isPinned) return QStringLiteral("pin.fill");
    switch (entry.payload.kind()) {
    case ClipboardPayload::Kind::image: return QStringLiteral("photo");
    case ClipboardPayload::Kind::files: return QStringLiteral("doc");
    case ClipboardPayload::Kind::text: break;
    }
    // Images and files have returned by now, so the text is used without a null check. A prefix
    // test needs only the head; it respects case and does not skip leading spaces, so a link after
    // a space gets the plain text symbol.
    const QString& t = entry.payload.text()->head();
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"))) return QStringLiteral("link");
    return QStringLiteral("text.alignleft");
}

QString ClipboardView::caption(const ClipboardEntry& entry) {
    const ClipboardText* text = entry.payload.text();
    QString line;
    // Beyond 600 characters the caption is cut from the head; anything shorter uses the entry's
    // own preview.
    if (text && text->size() > 2 * captionLimit) {
        // Only the head of a long text: the preview's rule on what shows.
        const QString& head = text->head();
        // Leading white space is skipped so that the caption opens with something visible. If the
        // head holds nothing else and the text goes on past it, the caption is the ellipsis alone.
        qsizetype start = 0;
        while (start < head.size() && head.at(start).isSpace()) ++start;
        // Takes a little more than the limit, so the final cap still has something to cut. A text
        // of 5000 characters after three spaces gives start 3 and, if the head reaches that far,
        // 308 characters; 311 is less than 5000, so the ellipsis makes 309, above the cap of 301.
        line = head.mid(start, captionLimit + 8);
        // Swaps one character for one, so the length stays right for the comparison that follows.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (start + line.size() < text->size()) line += QChar(0x2026); // marks the cut below
    } else {
        line = entry.preview();
    }
    // The record keeps the whole text; a tile shows its head.
    return cappedOutsideText(line, captionLimit + 1);
}

// The switch and the accent are read once, when the node is made, so a changed setting shows only
// after view() is called again. Entries, query and flash are read in the inner function at every
// build. The manager is held by plain pointer and must outlive the node.
Node ClipboardView::view(ClipboardManager& clipboard, const Settings& settings) {
    const bool enabled = settings.get(key::clipboardHistoryEnabled);
    const QColor accent = settings.effectiveAccentColor();
    ClipboardManager* history = &clipboard;
    return stateful([history, enabled, accent](ViewState& state, Seconds) -> Node {
               Node content;
               // The setting is tested first, so a history that is off shows its notice even if
               // entries remain.
               if (!enabled) {
                   content = clipboardNotice(QStringLiteral("Clipboard history is off"),
                                    QStringLiteral("Turn it on in Settings → Clipboard"));
               } else if (history->entries().empty()) {
                   content = clipboardNotice(QStringLiteral("Nothing copied yet"),
                                    QStringLiteral("Whatever you copy shows up here"));
               } else {
                   const QString query = state.get<QString>(queryKey);
                   const FlashHandle flash = flashOf(state);
                   // The tile actions get only this weak handle: a strong one would keep the
                   // record alive for as long as an action exists, and a clearing could no longer
                   // tell that the page has gone.
                   const std::weak_ptr<CopyFlash> weak = flash;
                   const std::vector<ClipboardEntry> visible = history->filtered(query);
                   const Node toolbar =
                       hstack({searchCapsule(state, query),
                               text(countText(visible.size()), textStyle(10), whiteAt(0.5)).testTag("clipboard.count"),
                               spacer(), capsuleButton(QStringLiteral("Clear"), [history] { history->clear(); })
                                             .testTag("clipboard.clear")},
                              8)
                           .padding(2, 0);
                   std::vector<Node> tiles;
                   tiles.reserve(visible.size());
                   for (size_t i = 0; i < visible.size(); ++i) {
                       const ClipboardEntry& entry = visible[i];
                       // At most the one flashing entry passes; `failed` then decides whether its
                       // tile gets the copied look or the failed one.
                       const bool flashing = !flash->entry.isNull() && flash->entry == entry.id;
                       const bool hovering =
                           state.get<bool>(QStringLiteral("hover.") + entry.id.toString(QUuid::WithoutBraces));
                       const ClipboardEntry copy = entry;
                       auto action = [history, state, weak, copy] {
                           const bool copied = history->copyBack(copy);
                           startFlash(state, weak, copy.id, copied);
                       };
                       tiles.push_back(tile({entry, flashing && !flash->failed, flashing && flash->failed, hovering, accent},
                                            *history, state, action)
                                           .testTag(QStringLiteral("clipboard.tile.") + QString::number(i)));
                   }
                   FlexFrame row = filling(align::leading);
                   const Node strip = scrollView(hstack(std::move(tiles), 8).padding(QMarginsF(2, 0, 2, 4)).frame(row), true)
                                          .testTag("clipboard.row");
                   content = vstack({toolbar, strip.frame(filling(align::top))}, 6);
               }
               return content.padding(QMarginsF(0, 8, 0, 0)).frame(filling(align::top));
           })
        // A cut pasted in a file manager while the pane was away.
        .onAppear([history] { history->noticeMovedFiles(); })
        .testTag("clipboard.pane");
}

} // namespace tw
