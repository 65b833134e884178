/*
 * Lays out the open notch as a header row above the page of the view model's current tab. Settings
 * and the registered pages together decide which chips appear; a chip click changes the current
 * tab in the view model, and the next build draws the matching page. Home is built here, while
 * other tabs come from the pages map. The header also keeps two measured widths in view state,
 * which a later build reads to decide whether chip labels fit. Without a view model the home tab
 * and a fixed closed size stand in.
 */
#include "views/open/open_notch_view.h"

#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "views/controls/hover_button.h"
#include "views/controls/tones.h"
#include "views/open/tab_chip.h"
#include "views/player/album_artwork.h"
#include "views/player/player_controls.h"

#include <algorithm>

namespace tw {

using namespace ui;

std::vector<NotchTab> availableTabs(const Settings& settings, bool focusActive) {
    std::vector<NotchTab> tabs{NotchTab::home};
    if (settings.get(key::shelfEnabled)) tabs.push_back(NotchTab::shelf);
    if (settings.get(key::clipboardHistoryEnabled)) tabs.push_back(NotchTab::clipboard);
    tabs.push_back(NotchTab::focus);
    // Game comes last, so dropping it during a focus session moves no other chip.
    if (settings.get(key::showGame) && !focusActive) tabs.push_back(NotchTab::game);
    return tabs;
}

namespace {

// A minimum of 0 lets the frame become narrower than its content, and the infinite maximum lets it
// take spare room. Both header sides use it, so neither is favoured around the gap.
FlexFrame wide(Alignment a) {
    FlexFrame f;
    f.minWidth = 0;
    f.maxWidth = infinity;
    f.alignment = a;
    return f;
}

QSizeF closedSize(const NotchEnvironment& env) {
    return env.viewModel ? env.viewModel->closedNotchSize() : QSizeF(185, 32);
}

Node page(BuildContext& context, const NotchEnvironment& env, const OpenNotchParts& parts) {
    const NotchTab tab = env.viewModel ? env.viewModel->currentTab() : NotchTab::home;
    Node content;
    if (tab == NotchTab::home) {
        content = NotchHomeView::view(context, env, parts);
    } else if (auto it = parts.pages.find(tab); it != parts.pages.end() && it->second) {
        content = it->second(context, env);
    }
    // The id differs per tab, so a tab change swaps one page for another, with the opacity
    // transition, rather than updating the same one.
    return content.frame(filling())
        .id(QStringLiteral("page.") + rawValue(tab))
        .transition(Transition::opacity())
        .testTag(QStringLiteral("page.") + rawValue(tab));
}

} // namespace

std::vector<NotchTab> OpenNotchView::offeredTabs(const NotchEnvironment& env, const OpenNotchParts& parts) {
    // Without a view model no focus session is assumed, and without settings home is the one tab
    // offered.
    const bool focusActive = env.viewModel && env.viewModel->focusIsActive();
    std::vector<NotchTab> tabs = env.settings ? availableTabs(*env.settings, focusActive) : std::vector{NotchTab::home};
    // Home is exempt because page() builds it without looking in the map. With everything switched
    // on but no clipboard page, five available tabs become four.
    std::erase_if(tabs, [&](NotchTab t) { return t != NotchTab::home && !parts.pages.count(t); });
    return tabs;
}

Node NotchHeader::view(BuildContext& context, const NotchEnvironment& env, const OpenNotchParts& parts) {
    const std::vector<NotchTab> tabs = OpenNotchView::offeredTabs(env, parts);
    const NotchTab current = env.viewModel ? env.viewModel->currentTab() : NotchTab::home;
    const bool labelsSetting = env.settings && env.settings->get(key::tileShowLabels);

    // Labels that do not fit beside the camera gap give way to symbols only:
    // a hidden copy of the row with its labels is measured against the room.
    const auto labelled = [&](NotchTab t) { return labelsSetting || (t == current && tabs.size() < 5); };
    // The measured row uses the wished-for labels, not the ones finally shown. If it followed
    // labelsFit, dropping the labels would shrink the need, bring them back and make the header
    // flip between the two. With the labels setting off, four tabs label just the current one and
    // five label none.
    std::vector<Node> measured;
    for (NotchTab t : tabs) measured.push_back(TabChip::content(t, labelled(t)));
    const QString needKey = QStringLiteral("header.chipsWidth"), roomKey = QStringLiteral("header.chipsRoom");
    // The defaults of 0 and infinity make labels fit until both widths have been reported.
    const double need = context.state(needKey, 0.0).toDouble();
    const double room = context.state(roomKey, infinity).toDouble();
    // The half unit absorbs rounding in layout: a need of 200.4 fits a room of 200, and 200.6 does
    // not.
    const bool labelsFit = need <= room + 0.5;
    // The size handlers run after this build, so they hold a copy of the context instead of the
    // reference.
    const BuildContext ctx = context;
    const Node measure = hstack(measured, 6)
                             .fixedSize()
                             .opacity(0)
                             .allowsHitTesting(false)
                             .accessible({.hidden = true})
                             .onSizeChange([ctx, needKey](QSizeF s) { ctx.setState(needKey, s.width()); });

    NotchViewModel* vm = env.viewModel;
    ViewHost* host = &context.host();
    std::vector<Node> chips;
    for (NotchTab t : tabs) {
        TabChip chip{t, t == current, labelsFit && labelled(t), [host, vm, t] {
                         if (!vm) return;
                         // The curve has to be set before the tab changes, so that the rebuild the
                         // change causes is the one animated.
                         host->animateNextRebuild(curveOf(animation::notchContent));
                         vm->setCurrentTab(t);
                     }};
        chips.push_back(chip.view(context));
    }
    // The room is taken from the flexible frame, not from the chips, so it does not depend on
    // whether labels are shown. Clipping cuts off chips that overflow even as symbols, keeping
    // them out of the camera gap.
    const Node left = zstack({measure, hstack(chips, 6)}, align::leading)
                          .frame(wide(align::leading))
                          .onSizeChange([ctx, roomKey](QSizeF s) { ctx.setState(roomKey, s.width()); })
                          .clipped()
                          .testTag("header.chips");

    const double gap = closedSize(env).width();
    const bool battery = env.settings && env.settings->get(key::showBatteryIndicator);
    const bool gear = env.settings && env.settings->get(key::settingsIconInNotch);
    // With no battery source the reading says there is no battery.
    const BatteryReading reading = parts.battery ? parts.battery() : BatteryReading{false};
    Node pill = battery && env.settings ? BatteryPill::view(reading, *env.settings) : Node();
    const auto openSettings = parts.openSettings;
    // The gear opens the settings and then closes the notch; either step is skipped when its
    // target is unset.
    const Node gearButton =
        when(gear, HoverButton{QStringLiteral("gearshape"), 13, 5, false, Qt::white, std::nullopt, [openSettings, vm] {
                       if (openSettings) openSettings();
                       if (vm) vm->close();
                   }, QStringLiteral("Settings")}.view(context, QStringLiteral("header.gear")));
    const Node right = hstack({spacer(), pill, gearButton}, 8).frame(wide(align::trailing)).testTag("header.controls");

    return hstack({left, color(Qt::transparent).frame(gap, 1).allowsHitTesting(false).testTag("header.gap"), right}, 0);
}

Node NotchHomeView::view(BuildContext& context, const NotchEnvironment& env, const OpenNotchParts& parts) {
    // Both are dereferenced below, so home stays empty until they exist.
    if (!parts.music || !env.settings) return {};
    const Settings& settings = *env.settings;
    FlexFrame player;
    player.minWidth = playerMinimumWidth;
    player.maxWidth = infinity;
    player.alignment = align::topLeading;
    const bool calendar = parts.calendar && settings.get(key::showCalendar);
    const bool mirror = parts.mirror && settings.get(key::showMirror);
    // Arguments are evaluated before when() is entered, so the inner conditions are needed: they
    // keep an unset calendar or mirror builder from being called, which would throw.
    return hstack({AlbumArtwork::view(context, *parts.music, MusicPlayerImageSizes::openedSize().width()),
                   PlayerControls::view(context, *parts.music, settings, parts.openMediaSettings).frame(player),
                   when(calendar, calendar ? parts.calendar(context, env).frame(calendarWidth, std::nullopt) : Node()),
                   when(mirror, mirror ? parts.mirror(context, env).frame(mirrorWidth, std::nullopt) : Node())},
                  14, 0)
        .padding(QMarginsF(0, 10, 0, 0))
        .testTag("home");
}

Node OpenNotchView::view(BuildContext& context, const NotchEnvironment& env, const OpenNotchParts& parts) {
    // The header is as tall as the closed notch but at least 30: a closed height of 32 gives 32,
    // and 24 gives 30.
    const double headerHeight = std::max(closedSize(env).height(), minimumHeaderHeight);
    return vstack({NotchHeader::view(context, env, parts).frame(std::nullopt, headerHeight).testTag("header"),
                   page(context, env, parts)},
                  0)
        .padding(QMarginsF(sidePadding, 0, sidePadding, bottomPadding))
        .testTag("open");
}

ContentBuilder OpenNotchView::builder(OpenNotchParts parts) {
    // The closure owns the parts and lends them to view at each build, so the caller's copy may go
    // away.
    return [parts = std::move(parts)](BuildContext& context, const NotchEnvironment& env) {
        return view(context, env, parts);
    };
}

} // namespace tw
