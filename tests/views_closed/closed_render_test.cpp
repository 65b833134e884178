/*
 * Draws the collapsed notch with the real text measurer and checks pixels and relations between
 * frames, not exact widths, which would change with the installed fonts. A test arranges sources
 * and settings, calls showReal() and then render(), which lets the view settle and moves the clock
 * on before it takes the picture. Frames come from the host in points and are multiplied by the
 * scale to find their pixels, so render() and the pixel helpers must be given the same scale. One
 * test counts repaint signals instead.
 */
#include "support/closed_fixture.h"

#include <QDir>
#include <QImage>

namespace tw::test {
namespace {

// Renders the main collapsed states with the real fonts. With
// TW_RENDER_DIR set the pictures are also written there to be looked at.
struct ClosedRenderTest : ClosedViewTest {
    // Each call moves the clock a second forward, so several renders in a row use up the time of
    // an announcement. The whole picture is returned and only the saved copy is cropped; a cropped
    // one would no longer line up with the host's frames.
    QImage render(const char* name, double scale = 2.0) {
        settle();
        host->advance(1);
        QImage image = host->render(scale);
        // Unset and empty count the same: nothing is written and the tests run without touching
        // the disk.
        if (const QByteArray dir = qgetenv("TW_RENDER_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            // Ten points more on the left, right and bottom show the surroundings of the body.
            // Nothing is added at the top.
            const QRectF body = host->frame("notch.body").adjusted(-10, 0, 10, 10);
            image.copy(QRectF(body.topLeft() * scale, body.size() * scale).toRect())
                .save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
        }
        return image;
    }
    // Whether anything brighter than the body shows inside a tagged rect.
    bool drawsIn(const QImage& image, const QRectF& rect, double scale = 2.0) {
        return !litIn(image, rect, scale).isEmpty();
    }
    // The pixels brighter than the body inside `rect` (points), in pixels.
    QRect litIn(const QImage& image, const QRectF& rect, double scale = 2.0) {
        // Clipping to the image keeps pixel() inside its bounds. A rect wholly outside becomes
        // empty, the loops do not run, and the result is an empty rect, the same as for an area
        // with nothing lit.
        const QRect r = QRectF(rect.topLeft() * scale, rect.size() * scale).toRect().intersected(image.rect());
        QRect lit;
        // Grows the result to the bounds of the pixels whose grey value exceeds 60 of 255. Fainter
        // traces, such as the edge of a smoothed glyph, count as body.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) > 60) lit |= QRect(x, y, 1, 1);
        return lit;
    }
    // Replaces the fixed widths of the other tests, so frames are known only after this call and
    // must be read from the host.
    void showReal() { show(std::make_shared<ui::QtTextMeasurer>()); }
};

TEST_F(ClosedRenderTest, IdleReadoutsStandOnBothSidesOfAnEmptyHousing) {
    showReal();
    const QImage image = render("idle-clock-battery");
    EXPECT_TRUE(drawsIn(image, host->frame("widget.Clock")));
    EXPECT_TRUE(drawsIn(image, host->frame("widget.Battery")));
    // Content in either slot must not spill into the housing between them.
    EXPECT_FALSE(drawsIn(image, host->frame("closed.housing")));
    // The readouts fit their slots.
    EXPECT_TRUE(host->frame("closed.leading").contains(host->frame("widget.Clock")));
    EXPECT_TRUE(host->frame("closed.trailing").contains(host->frame("widget.Battery")));
}

TEST_F(ClosedRenderTest, MediaAndWidgets) {
    playTrack();
    settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::cpu, NotchWidget::battery});
    // Usage and text are set separately: the usage decides the colour checked below, the text is
    // what the readout says.
    readouts.statsState.cpuUsage = 0.95;
    readouts.statsState.cpuText = "95%";
    showReal();
    const QImage image = render("media-and-widgets");
    EXPECT_TRUE(drawsIn(image, host->frame("closed.artwork")));
    EXPECT_TRUE(drawsIn(image, host->frame("closed.spectrum")));
    // A CPU over 90 % is red.
    const QRectF cpu = host->frame("stat.symbol");
    // Looks for at least one pixel with strong red and little green, which white or grey text
    // cannot give. The factor 2 is the default scale of render().
    bool red = false;
    for (int y = int(cpu.top() * 2); y < int(cpu.bottom() * 2); ++y)
        for (int x = int(cpu.left() * 2); x < int(cpu.right() * 2); ++x) {
            const QColor c = image.pixelColor(x, y);
            red = red || (c.red() > 150 && c.green() < 90);
        }
    EXPECT_TRUE(red);
}

// Music playing in the collapsed notch costs the spectrum's repaints and
// nothing else: no rebuild, no layout, no picture of the whole panel and
// nothing for the window's shape to follow.
TEST_F(ClosedRenderTest, PlayingMusicRepaintsOnlyTheSpectrum) {
    playTrack();
    showReal();
    // Brings the view to rest before the signals are connected, so the repaints of building and
    // fading in are not counted.
    render("music-playing");
    const QRectF spectrum = host->frame(*host->findAll("visualizer").front());
    int whole = 0, presented = 0;
    std::vector<QRectF> parts;
    // needsDisplay asks for the whole panel and needsDisplayIn for a part of it, so the two counts
    // separate costly repaints from cheap ones.
    QObject::connect(&host->host(), &ui::ViewHost::needsDisplay, [&] { ++whole; });
    QObject::connect(&host->host(), &ui::ViewHost::needsDisplayIn, [&](const QRectF& r) { parts.push_back(r); });
    QObject::connect(&host->host(), &ui::ViewHost::presented, [&] { ++presented; });
    host->advance(1.0);
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(presented, 0);
    // About 30 repaints in the second that passed, with one either way for where the first and
    // last tick fall.
    EXPECT_GE(parts.size(), 29u);
    EXPECT_LE(parts.size(), 31u);
    for (const QRectF& r : parts) {
        EXPECT_TRUE(r.contains(spectrum));
        // The parts may be slightly larger than the spectrum, about 3 points on each side, but not
        // so large that they take in the rest of the row.
        EXPECT_LT(r.width() * r.height(), (spectrum.width() + 6) * (spectrum.height() + 6));
    }
}

TEST_F(ClosedRenderTest, VolumeLevelStrip) {
    playTrack();
    showReal();
    vm->showExpandingView(SneakContentType::hud, 0.5, "speaker.wave.2.fill", 10);
    const QImage image = render("volume-hud");
    const QRectF bar = host->frame("strip.level");
    const int y = int(bar.center().y() * 2);
    // At a level of 0.5 the fill ends in the middle, so a sample at a quarter lies well inside it
    // and one at three quarters well inside the track. Both avoid the blurred border between them.
    EXPECT_GT(qGray(image.pixel(int((bar.left() + bar.width() * 0.25) * 2), y)), 200) << "filled half";
    const int track = qGray(image.pixel(int((bar.left() + bar.width() * 0.75) * 2), y));
    // The track must be visible against the body but clearly darker than the fill, so its grey
    // value is bounded on both sides.
    EXPECT_GT(track, 20);
    EXPECT_LT(track, 120) << "translucent track";
    EXPECT_TRUE(host->texts().contains("50%"));
}

TEST_F(ClosedRenderTest, OtherStripsAndSlots) {
    // Plugged in before anything is shown, which is what turns the text of the battery strip into
    // "Charging".
    readouts.batteryState.isPluggedIn = true;
    showReal();
    vm->showExpandingView(SneakContentType::battery, 0.82, "", 10);
    render("battery-strip");
    EXPECT_TRUE(host->texts().contains("Charging"));

    // The earlier announcement of 10 seconds has used about one, so this one arrives while it is
    // still up and has to take its place.
    readouts.bluetooth = BluetoothReadoutChange{true, "WH-1000XM4", 0.8};
    vm->showExpandingView(SneakContentType::bluetooth, 1, "headphones", 10);
    render("bluetooth-strip");

    // Longer than the 10 seconds given above, so the peek that follows is not hidden behind an
    // announcement.
    host->advance(12); // the announcements end
    playTrack("A very long title that goes on and on past the strip");
    vm->showSneakPeek(SneakContentType::music, 0, {});
    render("music-peek");
    ASSERT_TRUE(host->exists("strip.peek"));
    // The long title has to be shortened inside the strip; if it set the width, the strip would
    // reach past the body.
    EXPECT_LE(host->frame("strip.peek").right(), host->frame("notch.body").right());

    host->advance(12);
    readouts.openFailure = {"No program opens .zzqq files", "notes.zzqq"};
    vm->showExpandingView(SneakContentType::openFailure, 1, "exclamationmark.triangle.fill", 10);
    render("open-failure-strip");
    // Both sizes are taken during the same announcement, which the two renders shorten by about
    // two seconds of its ten.
    render("open-failure-strip-1x", 1.0);
    EXPECT_TRUE(host->texts().contains("No program opens .zzqq files"));

    host->advance(12);
    sources.focusState = {true, false, "24m"};
    focus.publish(true);
    render("focus-countdown");

    // The focus countdown is still running, so this also shows that a drag takes over from it.
    vm->setDragDetectorTargeting(true);
    render("drop-zone");
    EXPECT_TRUE(host->texts().contains("Drop here to keep it"));
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

TEST_F(ClosedRenderTest, TwoLineAndNetworkReadouts) {
    const QDateTime now = momentAt(queue.clock().now());
    sources.agendaState = {{AgendaItem{.id = "e", .title = "Design review with the whole team",
                                       .start = now.addSecs(1500), .calendarColor = QColor(52, 199, 89)}},
                           true};
    settings.set(key::idleLeftWidgets,
                 std::vector<NotchWidget>{NotchWidget::date, NotchWidget::nextEvent});
    settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::weather, NotchWidget::wifi,
                                                                 NotchWidget::disk, NotchWidget::moonPhase});
    readouts.weatherState.temperatureText = "4°";
    // Permission, connection and name are given together, so the readout can show the network and
    // not a request for access.
    readouts.weatherState.isLocationAuthorized = true;
    readouts.weatherState.isWiFiConnected = true;
    readouts.weatherState.wifiNetwork = "Kestrel";
    readouts.statsState.diskUsage = 0.95;
    readouts.statsState.diskFreeBytes = 24'300'000'000;
    showReal();
    const QImage image = render("two-line-and-network-readouts");
    for (const char* tag : {"widget.Date", "widget.Next event", "widget.Weather", "widget.Wi-Fi", "widget.Disk",
                            "widget.Moon phase"}) {
        EXPECT_TRUE(drawsIn(image, host->frame(tag))) << tag;
        // The tags of the two widgets listed on the left are picked out by name; the others belong
        // to the trailing slot. A widget moved to the other list needs a change here too.
        const QRectF slot = host->frame(QString::fromLatin1(tag).contains("Date") ||
                                                QString::fromLatin1(tag).contains("event")
                                            ? "closed.leading"
                                            : "closed.trailing");
        EXPECT_TRUE(slot.contains(host->frame(tag))) << tag << " fits its slot";
    }
    // Sizes are decimal: 24,300,000,000 bytes divided by 1,000,000,000 are 24.3.
    EXPECT_TRUE(host->texts().contains("24.3 GB"));

    // No location service: nothing to allow, the network as NetworkManager gives it.
    readouts.weatherState = {};
    readouts.weatherState.isLocationAvailable = false;
    // The view is already on screen and plain assignments to the readouts go unnoticed, so the
    // change has to be announced before the next render.
    emit readouts.changed();
    render("network-readouts-without-location");
    render("network-readouts-without-location-1x", 1.0);
    EXPECT_TRUE(host->texts().contains("Offline"));
    EXPECT_FALSE(host->texts().contains("Allow location"));
}

TEST_F(ClosedRenderTest, NowPlayingAndFocusTimerReadouts) {
    playTrack("Xtal");
    // Takes the artwork and spectrum off the row, so the title can come only from the widget that
    // shows the current track.
    settings.set(key::closedMediaDisplay, ClosedMediaDisplay::widgetsOnly);
    settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::focusTimer});
    settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::nowPlaying, NotchWidget::memory});
    readouts.statsState.memoryUsage = 0.8;
    readouts.statsState.memoryText = "80%";
    showReal();
    const QImage image = render("now-playing-and-focus-readouts");
    EXPECT_TRUE(drawsIn(image, host->frame("widget.Now playing")));
    EXPECT_TRUE(host->texts().contains("Xtal"));
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

TEST_F(ClosedRenderTest, ACrowdedRowKeepsTheSpectrumAndCutsNoGlyph) {
    const QDateTime now = momentAt(queue.clock().now());
    sources.agendaState = {{AgendaItem{.id = "e", .title = "Design review with the whole team",
                                       .start = now.addSecs(1500), .calendarColor = QColor(52, 199, 89)}},
                           true};
    playTrack();
    settings.set(key::idleLeftWidgets,
                 std::vector<NotchWidget>{NotchWidget::date, NotchWidget::cpu, NotchWidget::moonPhase});
    settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::memory, NotchWidget::disk,
                                                                 NotchWidget::nowPlaying, NotchWidget::nextEvent});
    readouts.statsState = {0.12, 0.54, 0.5, 24'300'000'000, "12%", "54%"};
    showReal();
    // The 1x picture is only made and saved; the checks use the second one, at the default scale.
    render("crowded-1x", 1.0);
    const QImage image = render("crowded");
    EXPECT_TRUE(drawsIn(image, host->frame("closed.spectrum")));
    EXPECT_TRUE(drawsIn(image, host->frame("closed.artwork")));
    // Nothing shows in the outer margins: no glyph reaches the body's ends.
    const QRectF body = host->frame("notch.body");
    // A full-height stripe of 14 points at each end must stay dark. A widget cut through instead
    // of dropped whole would leave lit pixels there.
    EXPECT_FALSE(drawsIn(image, QRectF(body.left(), 0, 14, body.height())));
    EXPECT_FALSE(drawsIn(image, QRectF(body.right() - 14, 0, 14, body.height())));
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {
// No battery here: the right side shows the spectrum alone.
TEST_F(ClosedRenderTest, TheNetworkGlyphFillsItsSizeAndTheSpectrumKeepsTheOuterMargin) {
    readouts.batteryState = {};
    playTrack();
    settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::wifi, NotchWidget::clock});
    showReal();
    // Both scales are checked because a thin glyph can survive at 2x and fall apart at 1x.
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage image = render(scale == 1 ? "network-and-media-alone-1x" : "network-and-media-alone", scale);
        // "wifi.exclamationmark", 10 points: a fan and a mark as tall as the text, not a speck.
        ASSERT_TRUE(host->symbols().contains("wifi.exclamationmark"));
        const QRect glyph = litIn(image, host->frame("wifi.symbol"), scale);
        // The limits are in points times the scale, so at 2x the lit area must be at least 18 by
        // 16 pixels. The drawn pixels are measured, as the frame would be large enough even around
        // a tiny glyph.
        EXPECT_GE(glyph.width(), 9 * scale);
        EXPECT_GE(glyph.height(), 8 * scale);
        // Both ends of the body keep the same margin free.
        const QRectF body = host->frame("notch.body");
        EXPECT_FALSE(drawsIn(image, QRectF(body.left(), 0, 14, body.height()), scale));
        EXPECT_FALSE(drawsIn(image, QRectF(body.right() - 14, 0, 14, body.height()), scale));
        // Needed beside the two checks above, which an empty picture would pass as well.
        EXPECT_TRUE(drawsIn(image, host->frame("closed.spectrum"), scale));
    }
}

} // namespace
} // namespace tw::test
