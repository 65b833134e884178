/*
 * Keeps the tray item in step with the menu bar settings and with the live values it reads through
 * Sources. start() or a settings change installs the item, and refreshAppearance() then sends the
 * symbol and title that differ from the last ones sent and arms a timer for its own next run. The
 * menu's status lines are not part of that cycle: menuWillOpen() rewrites them each time the menu
 * opens, finding them by tag. Sources left empty are tolerated and read as nothing playing, no
 * battery, no focus or an empty shelf.
 */
#include "shell/status_bar_controller.h"

#include "agenda/agenda_item.h"
#include "core/settings.h"
#include "platform/status_item.h"
#include "shell/status_item_icons.h"

#include <QTextBoundaryFinder>
#include <cmath>

namespace tw {

namespace {

const QString fallbackSymbol = QStringLiteral("rectangle.topthird.inset.filled");
const QStringList watchedKeys{"menubarIcon", "menubarGlyph", "menubarReadout", "menubarReadoutLength"};

} // namespace

StatusBarController::StatusBarController(StatusItem& item, Settings& settings, NotificationCenter& notifications,
                                         MainQueue& queue, Sources sources)
    : item_(item), settings_(settings), notifications_(notifications), queue_(queue), sources_(std::move(sources)) {
    subscription_ = notifications_.observe(notice::settingsChanged, [this](const Notification& n) { settingsChanged(n); });
}

void StatusBarController::start() {
    if (!settings_.get(key::menubarIcon)) return;
    install();
    refreshAppearance();
}

void StatusBarController::settingsChanged(const Notification& n) {
    // A notice without a key names no single setting, so it is handled as if one of ours had
    // changed.
    if (n.key && !watchedKeys.contains(*n.key)) return;
    if (settings_.get(key::menubarIcon)) {
        install();
        refreshAppearance();
    } else if (item_.isInstalled()) {
        item_.remove();
        // A tick left pending would find no item and do nothing; cancelling ends the cycle now.
        readoutTimer_.cancel();
    }
    refreshAppearance();
}

void StatusBarController::install() {
    if (item_.isInstalled()) return;
    // Calling an empty std::function throws, so the wrapper makes a command without a source do
    // nothing.
    const auto run = [](const std::function<void()>& fn) { return [fn] { if (fn) fn(); }; };
    std::vector<StatusMenuEntry> menu{
        {"Nothing playing", {}, trackLineTag, {}, false},
        StatusMenuEntry::divider(),
        {"Open Notch", [this] { notifications_.post(notice::openNotchRequested); }, 0, "o"},
        {"Close Notch", [this] { notifications_.post(notice::closeNotchRequested); }, 0, "w"},
        StatusMenuEntry::divider(),
        {"Start Focus",
         [this] {
             // One entry serves both ways, so the state is asked at the click, not when the menu
             // was built.
             if (sources_.focusIsActive && sources_.focusIsActive()) {
                 if (sources_.stopFocus) sources_.stopFocus();
             } else if (sources_.startFocus) {
                 sources_.startFocus(settings_.get(key::focusDefaultMinutes));
             }
         },
         focusTag, "f"},
        {"Clear Shelf", run(sources_.clearShelf), shelfTag},
        StatusMenuEntry::divider(),
        {"Settings…", run(sources_.openSettings), 0, ","},
        {"Restart Tarnwick", run(sources_.restart)},
        StatusMenuEntry::divider(),
        {"Quit Tarnwick", run(sources_.quit), 0, "q"},
    };
    // A new item knows nothing of what an earlier one was given. The symbol is recorded as the
    // fallback sent here, and the title is reset to no value, which differs even from an empty
    // title, so the next refresh sends one.
    shownSymbol_ = fallbackSymbol;
    shownTitle_.reset();
    item_.setImage(image(fallbackSymbol));
    item_.install(std::move(menu), [this] { menuWillOpen(); });
}

StatusImage StatusBarController::image(const QString& symbol) const {
    return sources_.iconFolder.isEmpty() ? trayImage(symbol) : trayImage(symbol, sources_.iconFolder);
}

QString StatusBarController::glyphSymbol(const QString& rawGlyph) {
    // A raw value that matches no glyph counts as the notch.
    switch (optionFromRaw<MenuBarGlyph>(rawGlyph).value_or(MenuBarGlyph::notch)) {
    case MenuBarGlyph::notch: return fallbackSymbol;
    case MenuBarGlyph::sparkle: return QStringLiteral("sparkles");
    case MenuBarGlyph::circle: return QStringLiteral("circle.dashed");
    case MenuBarGlyph::bolt: return QStringLiteral("bolt.horizontal.fill");
    case MenuBarGlyph::none: return {};
    }
    return fallbackSymbol;
}

void StatusBarController::refreshAppearance() {
    // Also ends the timer's cycle once the item is gone, as nothing below arms it again.
    if (!item_.isInstalled()) return;
    QString symbol = glyphSymbol(rawValue(settings_.get(key::menubarGlyph)));
    const QString text = readoutText();
    // A tray item is an icon, and hosts that show icons only would hide one
    // without: "No icon" keeps the notch symbol.
    if (symbol.isEmpty()) symbol = fallbackSymbol;
    // Hosts are told only of a change, not on every refresh.
    if (symbol != shownSymbol_) {
        item_.setImage(image(symbol));
        shownSymbol_ = symbol;
    }
    const QString title = text.isEmpty() ? QString() : QStringLiteral(" ") + text;
    if (title != shownTitle_) {
        item_.setTitle(title);
        shownTitle_ = title;
    }

    // The timer fires once and each refresh arms the next. Cancelling first keeps a refresh caused
    // by a settings change from starting a second cycle beside the first.
    readoutTimer_.cancel();
    if (settings_.get(key::menubarReadout) != MenuBarReadout::nothing)
        readoutTimer_ = queue_.after(readoutInterval, [this] { refreshAppearance(); });
}

QString StatusBarController::shortened(const QString& title, qint64 length) {
    if (length <= 1) return title;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    std::vector<qsizetype> boundaries;
    // Each entry is the position where a grapheme cluster ends, so the number of entries is the
    // number of clusters, and a cut at one never splits an emoji or an accented letter.
    for (qsizetype at = graphemes.toNextBoundary(); at != -1; at = graphemes.toNextBoundary()) boundaries.push_back(at);
    if (qint64(boundaries.size()) <= length) return title;
    // Index length − 2 is the end of cluster length − 1, which leaves room for the ellipsis.
    // "Midnight" with length 5 has the ends 1 to 8; index 3 holds 4, giving "Midn…". The checks
    // above keep the index in range.
    return title.left(boundaries[std::size_t(length - 2)]) + QStringLiteral("…");
}

std::optional<AgendaItem> StatusBarController::nextAgendaItem() const {
    if (!sources_.agenda) return std::nullopt;
    const QDateTime now = momentAt(queue_.clock().now());
    // The first match is returned, so it is the soonest one only when the source lists the items
    // by start.
    for (const AgendaItem& item : sources_.agenda()) {
        if (item.isSample || (item.kind.isReminder() && item.kind.isCompleted) || !item.start) continue;
        // An item without an end is never in progress and drops out once its start has passed. At
        // 10:30 an item from 10:00 to 11:00 is still returned, one at 10:00 with no end is not.
        const bool inProgress = item.end && *item.start <= now && now <= *item.end;
        if (inProgress || *item.start >= now) return item;
    }
    return std::nullopt;
}

QString StatusBarController::readoutText() const {
    const qint64 length = settings_.get(key::menubarReadoutLength);
    switch (settings_.get(key::menubarReadout)) {
    case MenuBarReadout::nothing: return {};
    case MenuBarReadout::nowPlaying: {
        const TrackInfo track = sources_.track ? sources_.track() : TrackInfo{};
        return track.isEmpty() ? QString() : shortened(track.title, length);
    }
    case MenuBarReadout::battery: {
        const auto level = sources_.batteryLevel ? sources_.batteryLevel() : std::nullopt;
        if (!level) return {};
        // Cut down, not rounded, so 0.996 reads 99% and not 100%. The small addition makes up for
        // binary fractions: 0.29 * 100 comes out just under 29 and would otherwise read 28%.
        return QStringLiteral("%1%").arg(qint64(std::trunc(std::clamp(*level, 0.0, 1.0) * 100 + 1e-9)));
    }
    case MenuBarReadout::focusTimer:
        return sources_.focusIsActive && sources_.focusIsActive() && sources_.focusCompactRemainingText
                   ? sources_.focusCompactRemainingText()
                   : QString();
    case MenuBarReadout::nextEvent: {
        const auto item = nextAgendaItem();
        return item ? shortened(item->title, length) : QString();
    }
    case MenuBarReadout::shelfCount: {
        const int count = sources_.shelfCount ? sources_.shelfCount() : 0;
        // An empty shelf gives no text, so the title is cleared and no "0" is shown.
        return count > 0 ? QString::number(count) : QString();
    }
    }
    return {};
}

void StatusBarController::menuWillOpen() {
    const TrackInfo track = sources_.track ? sources_.track() : TrackInfo{};
    // The three values go into one arg() call, which fills the places in a single pass: a track
    // title that itself contains "%3" stays as it is.
    item_.setEntry(trackLineTag,
                   track.isEmpty() ? QStringLiteral("Nothing playing")
                                   : QStringLiteral("%1  %2 — %3")
                                         .arg(track.isPlaying ? QStringLiteral("▶︎") : QStringLiteral("❚❚"), track.title,
                                              track.artist),
                   false);
    const int shelf = sources_.shelfCount ? sources_.shelfCount() : 0;
    // Disabled while there is nothing to clear; the count is taken at this opening and is not
    // updated while the menu stays open.
    if (shelf == 0) item_.setEntry(shelfTag, QStringLiteral("Shelf is Empty"), false);
    else item_.setEntry(shelfTag, QStringLiteral("Clear Shelf (%1)").arg(shelf), true);
    const bool focusing = sources_.focusIsActive && sources_.focusIsActive();
    // The wording follows the same question the entry's action asks at the click, and the entry
    // stays enabled in both states.
    item_.setEntry(focusTag,
                   focusing ? QStringLiteral("Stop Focus (%1 left)").arg(sources_.focusRemainingText ? sources_.focusRemainingText() : QString())
                            : QStringLiteral("Start Focus (%1 min)").arg(settings_.get(key::focusDefaultMinutes)),
                   true);
}

} // namespace tw
