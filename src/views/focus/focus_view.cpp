/*
 * Builds the focus page as a tree of nodes from the current state of the focus manager and the
 * settings. FocusView::view() lays out three columns: the ring, the controls and the blocklist.
 * Whether a session is active decides which controls are built, and the ring reads the same state
 * for itself. Button actions change the session through pointers to the manager, so the tree
 * itself holds no session state and has to be rebuilt to show a change. Hover is looked up in the
 * build context by string key.
 */
#include "views/focus/focus_view.h"

#include "agenda/focus_manager.h"
#include "core/clock_format.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "ui/hover_state.h"
#include "views/controls/tones.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <algorithm>

namespace tw {

using namespace ui;

namespace {

// A capsule button of the pane: destructive (red), primary (white with black
// text) or plain.
Node durationChip(const BuildContext& context, const QString& key, const QString& label, bool isPrimary,
                  bool isDestructive, std::function<void()> action) {
    // The chip's key also prefixes its hover state and its test tags, so two chips on the page
    // must not share one.
    const HoverState hover(context, key + QStringLiteral(".hovering"));
    const bool hovering = hover.isOn();
    QColor textColor, fill;
    // Destructive is tested first and wins over primary: the Stop chip passes true for both and
    // comes out red.
    if (isDestructive) {
        textColor = Qt::white;
        fill = withAlpha(QColor(255, 59, 48), hovering ? 0.85 : 0.7);
    } else if (isPrimary) {
        textColor = Qt::black;
        fill = whiteAt(hovering ? 1.0 : 0.9);
    } else {
        textColor = whiteAt(hovering ? 1.0 : 0.8);
        fill = whiteAt(hovering ? 0.2 : 0.12);
    }
    return text(label, textStyle(11, QFont::Medium), textColor)
        .padding(11, 5)
        .background(shape(ShapeSpec::capsule(), Fill::solid(fill)).testTag(key + QStringLiteral(".fill")))
        .animation(Animation::easeOut(0.15), hovering)
        .button(std::move(action))
        .onHover(hover.follower())
        .testTag(key);
}

// Builds the round button at the left: a painted track and arc with the remaining time, or the
// default duration, stacked on top. One press starts or stops a session.
Node countdownRing(const BuildContext& context, FocusManager& focus, const Settings& settings) {
    const HoverState hover(context, QStringLiteral("focus.ring.hovering"));
    const bool hovering = hover.isOn();
    const bool active = focus.isActive();
    const QColor accent = settings.effectiveAccentColor();
    // Held to 0…1 whatever the manager reports; without a session it is 0, which leaves the arc
    // undrawn.
    const double progress = active ? std::clamp(focus.progress(), 0.0, 1.0) : 0.0;
    // The painter captures only the colour. The progress goes in through the value list, so the
    // one-second linear animation can move the arc smoothly between two rebuilds; a captured
    // progress would jump.
    const Node rings = customPaint(
                           [accent](QPainter& p, const QRectF& r, Seconds, const std::vector<double>& values) {
                               // The pen is 6 wide and centred on the circle's line, so it reaches
                               // 3 outside it on each side. In the 96-point frame the circle is 90
                               // across and the stroke just touches the edge.
                               const double side = std::min(r.width(), r.height()) - 6;
                               const QRectF circle(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
                               p.setPen(QPen(whiteAt(0.12), 6, Qt::SolidLine, Qt::FlatCap));
                               p.drawEllipse(circle);
                               const double shown = values.empty() ? 0 : std::clamp(values[0], 0.0, 1.0);
                               // Without any progress only the faint track stays; the accent pen
                               // is never set.
                               if (shown <= 0) return;
                               // From the top, clockwise.
                               p.setPen(QPen(accent, 6, Qt::SolidLine, Qt::RoundCap));
                               // Qt counts arc angles in sixteenths of a degree, counter-clockwise
                               // from three o'clock. So 90 * 16 is the top and a negative span
                               // runs clockwise: a quarter done gives 0.25 * 360 * 16 = 1440, an
                               // arc from the top to three o'clock.
                               p.drawArc(circle, 90 * 16, -int(std::lround(shown * 360 * 16)));
                           },
                           {progress})
                           .animation(Animation::linear(1), progress)
                           .testTag("focus.ring.arc");
    // Digits of equal width keep the countdown from shifting sideways as it ticks.
    TextStyle remaining = textStyle(19, QFont::DemiBold);
    remaining.monospacedDigits = true;
    const Node centre =
        active
            ? vstack({text(focus.remainingText(), remaining, QColor(Qt::white)).testTag("focus.ring.remaining"),
                      text(QStringLiteral("left"), textStyle(9), whiteAt(0.45))},
                     0)
            : vstack({symbol(QStringLiteral("cup.and.saucer.fill"), 20, QFont::Normal, whiteAt(hovering ? 1.0 : 0.75)),
                      text(localDigits(settings.get(key::focusDefaultMinutes)) + QLatin1Char('m'),
                           textStyle(11, QFont::Medium), whiteAt(0.55))},
                     2);
    // The press comes after this function has returned, so the action keeps pointers; the manager
    // and the settings must outlive the built tree.
    FocusManager* f = &focus;
    const Settings* s = &settings;
    return zstack({rings, centre})
        .scaleEffect(hovering ? 1.04 : 1.0)
        .animation(Animation::easeOut(0.15), hovering)
        .button([f, s] {
            // Asks the manager again at the press instead of using the `active` of the build,
            // which may be out of date by then. The default duration is read as late for the same
            // reason.
            if (f->isActive()) f->stop();
            else f->start(s->get(key::focusDefaultMinutes));
        })
        .onHover(hover.follower())
        .toolTip(active ? QStringLiteral("Stop the focus session") : QStringLiteral("Start a focus session"))
        // What the ring's centre shows, read after what a press does.
        .accessible({.role = AccessibleRole::button,
                     .name = active ? QStringLiteral("Stop the focus session") : QStringLiteral("Start a focus session"),
                     .description = active ? focus.remainingText() + QStringLiteral(" left") : QString()})
        .testTag("focus.ring");
}

// Builds the middle column while no session runs: a title, the line on what blocking will do, and
// one chip per preset that starts a session of that length.
Node idleControls(const BuildContext& context, FocusManager& focus, const Settings& settings,
                  const std::vector<int>& presets) {
    TextStyle status = textStyle(10);
    status.wraps = true;
    status.lineLimit = 2;
    std::vector<Node> chips;
    FocusManager* f = &focus;
    const qint64 standard = settings.get(key::focusDefaultMinutes);
    // The chip equal to the default duration is the primary one. With presets 15, 25, 45 and 60, a
    // default of 25 highlights the second chip and a default of 30 none. The minutes are part of
    // the key, so a preset must not occur twice.
    for (int m : presets) {
        chips.push_back(durationChip(context, QStringLiteral("focus.chip.%1").arg(m), localDigits(m) + QLatin1Char('m'),
                                     m == standard, false, [f, m] { f->start(m); }));
    }
    return vstack({text(QStringLiteral("Start a focus session"), textStyle(14, QFont::DemiBold), QColor(Qt::white)),
                   text(FocusView::statusLine(settings, focus.supportedInstalledBrowsers(), focus.canScriptBrowsers()),
                        status, whiteAt(0.5))
                       .testTag("focus.status"),
                   hstack(chips, 6).padding(QMarginsF(0, 2, 0, 0))},
                  8, 0);
}

// Builds the middle column during a session: the title, one line of detail, the extend and stop
// chips, and the redirect count once there is one.
Node activeControls(const BuildContext& context, FocusManager& focus) {
    FocusManager* f = &focus;
    Node detail;
    // The detail line has room for one fact: as soon as a host has been blocked, it replaces the
    // end time.
    if (const auto host = focus.lastBlockedHost()) {
        detail = hstack({symbol(QStringLiteral("hand.raised.fill"), 10),
                         text(QStringLiteral("Blocked ") + *host, textStyle(10))},
                        4)
                     .foreground(whiteAt(0.55))
                     .testTag("focus.lastBlocked");
    } else {
        detail = text(FocusView::endsAtText(focus), textStyle(10), whiteAt(0.5)).testTag("focus.endsAt");
    }
    const qint64 count = focus.blockedCount();
    // The 5 in the chip's label and the 5 given to extend() are separate literals and must change
    // together.
    return vstack({text(QStringLiteral("Focusing"), textStyle(14, QFont::DemiBold), QColor(Qt::white)), detail,
                   hstack({durationChip(context, QStringLiteral("focus.extend"),
                                        QLatin1Char('+') + localDigits(5) + QLatin1Char('m'), false, false,
                                        [f] { f->extend(5); }),
                           durationChip(context, QStringLiteral("focus.stop"), QStringLiteral("Stop"), true, true,
                                        [f] { f->stop(); })},
                          6)
                       .padding(QMarginsF(0, 2, 0, 0)),
                   when(count >= 1, text(QStringLiteral("%1 redirect%2 this session")
                                             .arg(localNumber(count), QLatin1String(count == 1 ? "" : "s")),
                                         textStyle(9), whiteAt(0.35))
                                        .testTag("focus.redirects"))},
                  8, 0);
}

// Builds the right column from three cases: blocking off, switched on but impossible here, and
// working. The header's symbol and title and the body below all follow from `on` and
// `unblockable`.
Node blocklistPanel(const Settings& settings, bool browsersScriptable, int visibleLimit) {
    const bool on = settings.get(key::focusBlockWebsites);
    // Switched on where nothing can block: the list is kept, nothing is blocked.
    const bool unblockable = on && !browsersScriptable;
    const QStringList entries = settings.get(key::focusBlocklist);
    TextStyle count = textStyle(10, QFont::Medium);
    count.monospacedDigits = true;
    // `unblockable` implies `on`, so testing for off first leaves the other two cases distinct.
    const QString title = !on ? QStringLiteral("Blocking off")
                          : unblockable ? QStringLiteral("Not blocked here")
                                        : QStringLiteral("Blocking");
    const Node header =
        hstack(
            {symbol(on && !unblockable ? QStringLiteral("hand.raised.fill") : QStringLiteral("hand.raised.slash"), 10),
             text(title, textStyle(11, QFont::DemiBold)), spacer(),
             when(on, text(localNumber(entries.size()), count, whiteAt(0.4))
                          .accessible({.role = AccessibleRole::staticText,
                                       .name = entries.size() == 1
                                                   ? QStringLiteral("1 site on the blocklist")
                                                   : QStringLiteral("%1 sites on the blocklist").arg(entries.size())})
                          .testTag("focus.blocklist.count"))},
            5)
            .foreground(whiteAt(0.75));
    Node body;
    // Rows appear only where sites really are blocked. In the unblockable case the header still
    // counts the entries, while the body explains why they have no effect.
    if (on && !unblockable && !entries.isEmpty()) {
        std::vector<Node> rows;
        FlexFrame wide;
        wide.minWidth = 0;
        wide.maxWidth = infinity;
        wide.alignment = align::leading;
        // A long host keeps its start and its end: the middle gives way.
        TextStyle entry = textStyle(9);
        entry.elidesInMiddle = true;
        // With a limit of 5, a list of 8 gives five rows and "+3 more"; a list of 5 or fewer gives
        // no such line.
        for (int i = 0; i < std::min<int>(visibleLimit, int(entries.size())); ++i) {
            rows.push_back(text(entries[i], entry, whiteAt(0.6))
                               .padding(6, 2)
                               .frame(wide)
                               .background(shape(ShapeSpec::roundedRect(4), Fill::solid(whiteAt(0.08))))
                               .id(entries[i])
                               .testTag("focus.blocklist.row"));
        }
        const int overflow = std::max(0, int(entries.size()) - visibleLimit);
        rows.push_back(
            when(overflow > 0, text(QStringLiteral("+%1 more").arg(localNumber(overflow)), textStyle(9), whiteAt(0.35))
                                   .testTag("focus.blocklist.more")
                                   .padding(6, 0)));
        body = vstack(rows, 3, 0);
    } else {
        TextStyle hint = textStyle(9);
        hint.wraps = true;
        // The unblockable case comes first, so its hint shows even when the list is empty as well.
        const QString shown = unblockable ? QStringLiteral("No browser can be scripted on this system, so no site is "
                                                           "blocked. The list stays in Settings.")
                              : on        ? QStringLiteral("Nothing on the blocklist yet — add sites in Settings.")
                                          : QStringLiteral("Turn blocking on in Settings to keep sites away.");
        body = text(shown, hint, whiteAt(0.4))
                   .testTag("focus.blocklist.hint");
    }
    // Together with the trailing spacer, this keeps the header and rows at the top of the column
    // when the list is short.
    FlexFrame tall;
    tall.maxWidth = infinity;
    tall.maxHeight = infinity;
    tall.alignment = align::topLeading;
    return vstack({header, body, spacer()}, 5, 0).frame(tall).testTag("focus.blocklist");
}

} // namespace

// The tests run from the broadest obstacle to the narrowest: blocking off, no scripting, no
// browser installed. Only when none applies does the line promise blocking, so a new obstacle
// needs its return before the last one.
QString FocusView::statusLine(const Settings& settings, const QStringList& browsers, bool browsersScriptable) {
    if (!settings.get(key::focusBlockWebsites)) return QStringLiteral("Website blocking is off — this is just a timer.");
    const qsizetype n = settings.get(key::focusBlocklist).size();
    if (!browsersScriptable)
        return QStringLiteral("%1 sites on the blocklist, but no browser can be scripted on this system, so none is "
                              "blocked.")
            .arg(localNumber(n));
    if (browsers.isEmpty())
        return QStringLiteral("%1 sites on the blocklist, but no supported browser is installed.").arg(localNumber(n));
    // All three places are filled in one call, so a percent sign in a browser's name is not
    // mistaken for a placeholder.
    return QStringLiteral("Blocks %1 site%2 in %3.")
        .arg(localNumber(n), QLatin1String(n == 1 ? "" : "s"), browsers.join(QStringLiteral(", ")));
}

QString FocusView::endsAtText(const FocusManager& focus) {
    const auto end = focus.endDate();
    if (!end) return {};
    const QLocale locale;
    // The end is in seconds since the epoch, with a fraction, and Qt wants milliseconds: 1.5
    // becomes 1500. The result is in local time, which the text shows.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(*end * 1000));
    return QStringLiteral("Ends at ") + timeOfDayText(at.time(), locale);
}

Node FocusView::view(const BuildContext& context, FocusManager& focus, const Settings& settings,
                     const std::vector<int>& presets) {
    // A minimum of 0 lets the controls shrink below their text's natural width, and the unbounded
    // maximum lets them take the space left over.
    FlexFrame rest;
    rest.minWidth = 0;
    rest.maxWidth = infinity;
    rest.alignment = align::leading;
    FlexFrame whole = rest;
    const Node controls = focus.isActive() ? activeControls(context, focus) : idleControls(context, focus, settings, presets);
    // The ring and the blocklist have fixed widths and the controls get the remainder: of 600
    // points, 600 - 96 - 176 - 2 * 18 = 292.
    return hstack({countdownRing(context, focus, settings).frame(96, 96), controls.frame(rest),
                   blocklistPanel(settings, focus.canScriptBrowsers(), blocklistVisibleLimit).frame(176, std::nullopt)},
                  18)
        .padding(QMarginsF(0, 8, 0, 0))
        .frame(whole)
        .testTag("focus");
}

} // namespace tw
