/*
 * Puts the collapsed notch on a test host with faked sources, a set clock and text measuring that
 * a test can choose. A test fills the sources and settings, calls show() to build the view and let
 * it settle, then examines the tree by its tags. After that, changes in the view model, the
 * settings or the readouts ask the host for a rebuild, and settle() lets their effects come
 * through.
 */
#pragma once

#include "support/fake_closed_sources.h"
#include "support/on_settings_change.h"
#include "support/test_host.h"
#include "support/view_model_fixture.h"
#include "views/closed/closed_notch_view.h"
#include "views/content_view.h"

#include <QSet>

namespace tw::test {
using namespace tw::ui;

// The root view of one notch showing the collapsed content, on a 1920 ×
// 1080 screen whose housing measures 185 × 32, at 12:00 UTC.
struct ClosedViewTest : ViewModelTest {
    // The order matters: readouts refers into sources, and host comes later so that the views are
    // destroyed before the sources they read.
    FakeClosedSources sources{queue};
    FakeReadouts& readouts = sources.fakeReadouts;
    std::unique_ptr<ui::TestHost> host;
    // Counts how often the view asked to open the notch.
    int opens = 0;

    ClosedViewTest() {
        queue.manualClock().wall = 1765800000; // 2025-12-15 12:00 UTC
        readouts.batteryState = battery(0.82);
    }

    // Only the level and the text follow the argument, 0.82 giving "82%"; the symbol and the
    // colour are the same for any level.
    static BatteryReadoutState battery(double level) {
        BatteryReadoutState b;
        b.hasBattery = true;
        b.level = level;
        b.symbolName = QStringLiteral("battery.75");
        b.indicatorColor = Qt::white;
        b.percentageText = QString::number(qRound(level * 100)) + QLatin1Char('%');
        return b;
    }

    // The track is filled in before it is published, so whoever reacts finds the new values in
    // place.
    void playTrack(const QString& title = QStringLiteral("Windowlicker"), bool playing = true) {
        sources.mediaState.track.title = title;
        sources.mediaState.track.artist = QStringLiteral("Aphex Twin");
        sources.mediaState.track.isPlaying = playing;
        track.publish(title);
    }

    // A track playing and more readouts on the right than fit beside it:
    // the next event ("in 10m") gives way.
    void showACrowdedRow() {
        playTrack();
        settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::date, NotchWidget::cpu});
        settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::memory, NotchWidget::disk,
                                                                     NotchWidget::nowPlaying, NotchWidget::nextEvent});
        // The start is taken from the test clock, 600 seconds ahead, so the label does not depend
        // on the real time.
        sources.agendaState = {{AgendaItem{.id = "e", .title = "Design review with the whole team",
                                           .start = momentAt(queue.clock().now()).addSecs(600)}},
                               true};
        readouts.statsState = {0.12, 0.54, 0.5, 24'300'000'000, "12%", "54%"};
        show();
    }

    void show(std::shared_ptr<ui::TextMeasurer> measurer = std::make_shared<ui::FixedTextMeasurer>(),
              QLocale locale = QLocale(QLocale::English, QLocale::UnitedKingdom)) {
        // The closed content and the host get the same measurer, so that both work with the same
        // text widths. It is moved into the host only after the builder has been given it.
        auto closed = ClosedNotchView::builder(sources, settings, queue, locale, QTimeZone::utc(), measurer);
        host = std::make_unique<ui::TestHost>(
            queue,
            [this, closed](ui::BuildContext& ctx) {
                // Runs on every rebuild and reads the view model anew each time, so nothing of its
                // state is kept between builds.
                ContentView::Inputs in;
                in.environment = {vm.get(), &settings};
                in.notchState = vm->notchState();
                in.contentSize = vm->contentSize();
                in.topCornerRadius = vm->topCornerRadius();
                in.bottomCornerRadius = vm->bottomCornerRadius();
                in.open = [this] { ++opens; vm->open(); };
                in.closedContent = closed;
                return ContentView::body(in, settings, ctx);
            },
            notchPanelSize, std::move(measurer));
        // The host's view receives these signals, so a second show() that replaces the host also
        // ends the connections to the old one.
        QObject::connect(vm.get(), &NotchViewModel::changed, &host->host(), &ui::ViewHost::setNeedsRebuild);
        test::onSettingsChange(settings, host->host(), [h = &host->host()] { h->setNeedsRebuild(); });
        QObject::connect(&readouts, &ReadoutSources::changed, &host->host(), &ui::ViewHost::setNeedsRebuild);
        settle();
    }

    // Lets width reports reach the view model and the notch come to rest.
    void settle() {
        // One pass is not enough: a width reported by the view can change the view model, which
        // asks for another build.
        for (int i = 0; i < 4; ++i) host->advance(0);
        host->advance(2);
    }

    // Tags of the live nodes below a tagged node.
    QSet<QString> tagsIn(const QString& tag) {
        // Gives an empty set both when the tag is not found and when nothing below it is tagged; a
        // test that expects emptiness may want to check the tag as well.
        QSet<QString> tags;
        ui::Element* e = host->find(tag);
        if (!e) return tags;
        e->forEach([&](ui::Element& x) {
            // The player's spectrum tags its own bars: not a slot item.
            if (x.data().tag == QStringLiteral("visualizer")) return;
            // Nodes on their way out are left out although they are still in the tree, as is the
            // node the search began from.
            if (!x.exiting && !x.data().tag.isEmpty() && &x != e) tags.insert(x.data().tag);
        });
        return tags;
    }
};

} // namespace tw::test
