/*
 * Feeds hand-made service answers to a NowPlayingController and checks the readings it publishes,
 * the requests it makes and the commands it passes on. An answer goes in through the fake service,
 * the controller turns it into a TrackInfo, and the fixture's update callback appends that to
 * `readings`, where the tests mostly look at the last one. A test asks first, by start() or
 * refresh(), and only then answers. Time comes from a queue that is moved by hand, so timestamps
 * can be compared exactly. Tests about the first answer or about the controller's end build a
 * controller of their own.
 */
#include "media/now_playing_controller.h"
#include "platform/manual_main_queue.h"
#include "support/fake_now_playing.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

class NowPlayingControllerTest : public ::testing::Test {
protected:
    NowPlayingControllerTest() {
        // Set in the constructor's body, when `readings` exists: it is declared after `source`.
        source.setOnUpdate([this](const TrackInfo& t) { readings.push_back(t); });
    }
    // An answer with the known text and time fields filled in. Tests change the title to get
    // another track and the rate to pause the same one.
    NowPlaying::Answer song(const QString& title, double rate = 1.0) {
        return {{nowplaying::titleKey, title}, {nowplaying::artistKey, "Ann"}, {nowplaying::albumKey, "Disc"},
                {nowplaying::durationKey, 200.0}, {nowplaying::elapsedTimeKey, 12.0},
                {nowplaying::playbackRateKey, rate}};
    }

    FakeNowPlaying service;
    ManualMainQueue queue;
    // Takes the service and the queue by name, so both must be declared before it: members are
    // built in this order and destroyed in the reverse one.
    NowPlayingController source{service, queue};
    std::vector<TrackInfo> readings;
};

TEST_F(NowPlayingControllerTest, TheChosenKindBecomesThePreferredPlayer) {
    const std::vector<std::pair<MediaControllerType, PreferredPlayer>> cases = {
        {MediaControllerType::spotify, PreferredPlayer::spotify},
        {MediaControllerType::browser, PreferredPlayer::browser},
        {MediaControllerType::appleMusic, PreferredPlayer::any},
        {MediaControllerType::nowPlaying, PreferredPlayer::any},
    };
    for (const auto& [chosen, kind] : cases) {
        // Begins with a preference other than the expected one, so a call that changes nothing
        // fails the check.
        service.preferred = PreferredPlayer::spotify == kind ? PreferredPlayer::browser : PreferredPlayer::spotify;
        source.preferPlayersOf(chosen);
        EXPECT_EQ(service.preferred, kind) << rawValue(chosen).toStdString();
    }
}

TEST_F(NowPlayingControllerTest, Availability) {
    struct Case {
        // With firstAnswerRule a reachable service counts as available only once it has answered;
        // without the rule being reachable is enough. An unreachable one is not available.
        bool reachable, firstAnswerRule, answered, expected;
    };
    for (const Case c : {Case{false, false, false, false}, Case{true, false, false, true},
                         Case{true, true, false, false}, Case{true, true, true, true}}) {
        // Each case gets its own service and controller, as an answer received in one would still
        // count in the next.
        FakeNowPlaying fake;
        fake.reachable = c.reachable;
        fake.firstAnswerRule = c.firstAnswerRule;
        NowPlayingController fresh(fake, queue);
        if (c.answered) {
            fresh.start();
            fake.answer(song("A"));
        }
        EXPECT_EQ(fresh.isAvailable(), c.expected)
            << c.reachable << c.firstAnswerRule << c.answered;
    }
}

TEST_F(NowPlayingControllerTest, AsksAtStartAndOnEachNotificationUntilStopped) {
    source.start();
    EXPECT_EQ(service.registrations, 1);
    EXPECT_EQ(service.requests, 1);
    service.center.post(nowplaying::infoDidChange);
    service.center.post(nowplaying::isPlayingDidChange);
    service.center.post(nowplaying::applicationDidChange);
    // One request from start() and one for each of the three notifications: 1 + 3 = 4.
    EXPECT_EQ(service.requests, 4);
    queue.advance(2.0); // the service posts what changes: time alone asks nothing
    EXPECT_EQ(service.requests, 4);

    source.start(); // a restart does not double the observers
    service.center.post(nowplaying::infoDidChange);
    // The restart asks once (5) and the notification once (6). Observers registered twice would
    // make it 7.
    EXPECT_EQ(service.requests, 6);

    source.stop();
    service.center.post(nowplaying::infoDidChange);
    queue.advance(3.0);
    EXPECT_EQ(service.requests, 6);
}

TEST_F(NowPlayingControllerTest, MapsAnswers) {
    source.start();
    // The request made by start() is still open here. Its answer is published all the same: stop()
    // ends the asking, not the handling of what was asked.
    source.stop();
    queue.advance(5); // the reading is stamped when it is handled
    service.answer(song("Song", 1.0));
    ASSERT_EQ(readings.size(), 1u);
    const TrackInfo& t = readings.back();
    EXPECT_EQ(t.title, "Song");
    EXPECT_EQ(t.artist, "Ann");
    EXPECT_EQ(t.album, "Disc");
    EXPECT_EQ(t.duration, 200.0);
    EXPECT_EQ(t.elapsed, 12.0);
    EXPECT_TRUE(t.isPlaying);
    EXPECT_FALSE(t.isShuffled);
    EXPECT_EQ(t.repeatMode, RepeatMode::off);
    EXPECT_FALSE(t.bundleIdentifier.has_value());
    EXPECT_EQ(t.timestamp, queue.clock().now());

    // A rate counts as playing only when it is a number above zero. The text "1.0" does not,
    // although QVariant could convert it.
    const std::vector<std::pair<QVariant, bool>> rates = {
        {0.0, false}, {1.0, true}, {2.0, true}, {QString("1.0"), false}, {QVariant(), false}};
    for (const auto& [rate, playing] : rates) {
        source.refresh();
        service.answer({{nowplaying::titleKey, "Song"}, {nowplaying::playbackRateKey, rate}});
        EXPECT_EQ(readings.back().isPlaying, playing) << rate.toString().toStdString();
    }
}

TEST_F(NowPlayingControllerTest, EmptyAnswerChangesNothingButAnUnknownKeyIsAnAnswer) {
    FakeNowPlaying fake;
    fake.firstAnswerRule = true;
    NowPlayingController fresh(fake, queue);
    fresh.setOnUpdate([this](const TrackInfo& t) { readings.push_back(t); });
    fresh.start();
    // An empty map is no answer: nothing is published and the controller still counts as never
    // answered.
    fake.answer({});
    EXPECT_TRUE(readings.empty());
    EXPECT_FALSE(fresh.everAnswered());

    fresh.refresh();
    // A map with one unknown key is an answer, of a service that knows no track: it publishes an
    // empty reading that is not playing.
    fake.answer({{"somethingElse", 1}});
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_TRUE(fresh.everAnswered());
    EXPECT_TRUE(readings.back().isEmpty());
    EXPECT_FALSE(readings.back().isPlaying);
}

TEST_F(NowPlayingControllerTest, ArtworkCarriesOverOnlyForTheSameTrack) {
    source.start();
    auto withArt = song("One");
    withArt.insert(nowplaying::artworkDataKey, FakeNowPlaying::pngBytes(Qt::red));
    service.answer(withArt);
    const ArtworkRef first = readings.back().artwork;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelColor(0, 0), QColor(Qt::red));

    // The same bytes again decode to the same object.
    source.refresh();
    service.answer(withArt);
    EXPECT_EQ(readings.back().artwork, first);

    // No artwork in the answer: kept for the same track...
    source.refresh();
    // Only the rate differs from the answer before, and a pause does not make it another track.
    service.answer(song("One", 0.0));
    EXPECT_EQ(readings.back().artwork, first);

    // ...dropped for another.
    source.refresh();
    // Title alone differs here; artist and album are the same, so the title is enough to tell two
    // tracks apart.
    service.answer(song("Two"));
    EXPECT_EQ(readings.back().artwork, nullptr);

    // Bytes that are no image give none.
    auto broken = song("Two");
    // The reading before had the same title and no artwork, so there is nothing to carry over that
    // could hide a failed decode.
    broken.insert(nowplaying::artworkDataKey, QByteArray("not an image"));
    source.refresh();
    service.answer(broken);
    EXPECT_EQ(readings.back().artwork, nullptr);
}

// A cover far larger than the notch draws is decoded at the size drawn,
// its shape kept, its colours those of the cover; a small one as it is.
TEST_F(NowPlayingControllerTest, ArtworkIsDecodedNoLargerThanTheNotchDrawsIt) {
    source.start();
    const int largest = MusicPlayerImageSizes::decodedPixels;
    struct Case {
        QSize cover, decoded;
    };
    // The longer side is brought down to the limit and the other follows in proportion: 4000 x
    // 1000 becomes the limit by a quarter of it. The 120 x 90 cover is not scaled up.
    for (const Case& c : {Case{{5000, 5000}, {largest, largest}}, Case{{4000, 1000}, {largest, largest / 4}},
                          Case{{120, 90}, {120, 90}}}) {
        QImage cover(c.cover, QImage::Format_RGB32);
        // One flat colour, which scaling cannot blend with another, and PNG loses nothing, so the
        // middle pixel can be compared exactly.
        cover.fill(QColor(200, 40, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(cover.save(&buffer, "PNG"));
        // The width serves as the title, which makes each cover a new track: artwork left from the
        // case before cannot pass for this one.
        auto answer = song(QString::number(c.cover.width()));
        answer.insert(nowplaying::artworkDataKey, png);
        source.refresh();
        service.answer(answer);
        const ArtworkRef art = readings.back().artwork;
        ASSERT_TRUE(art);
        EXPECT_EQ(art->size(), c.decoded) << c.cover.width() << "x" << c.cover.height();
        EXPECT_EQ(art->pixelColor(art->width() / 2, art->height() / 2), QColor(200, 40, 30));
    }
}

TEST_F(NowPlayingControllerTest, CommandsAndSeek) {
    source.start();
    service.answer(song("One"));
    source.togglePlayPause();
    source.nextTrack();
    source.previousTrack();
    EXPECT_EQ(service.commands, (std::vector{NowPlayingCommand::togglePlayPause, NowPlayingCommand::nextTrack,
                                             NowPlayingCommand::previousTrack}));

    const auto published = readings.size();
    // Moves the clock away from the time of the answer, so the timestamp below can only come from
    // the seek.
    queue.advance(3);
    source.seek(42.5);
    EXPECT_EQ(service.elapsedTimes, std::vector{42.5});
    // A seek publishes one reading at once, without waiting for the service: the track of the last
    // answer with the new position and a new timestamp.
    ASSERT_EQ(readings.size(), published + 1);
    EXPECT_EQ(readings.back().elapsed, 42.5);
    EXPECT_EQ(readings.back().timestamp, queue.clock().now());
    EXPECT_EQ(readings.back().title, "One");
}

TEST_F(NowPlayingControllerTest, ShuffleAndRepeatAreReadAndStepped) {
    source.start();
    struct Case {
        const char* label;
        QVariant shuffle;
        QVariant repeat;
        bool shuffled;
        RepeatMode mode;
        QString nextMode; // what cycleRepeat asks for
    };
    // Repeat steps from off to all, to one and back to off. An unknown mode reads as off, so its
    // next step is "all"; a text for shuffle reads as off, so toggling asks for true.
    const std::vector<Case> cases = {
        {"neither reported", {}, {}, false, RepeatMode::off, "all"},
        {"shuffle on, repeat all", true, "all", true, RepeatMode::all, "one"},
        {"repeat one", false, "one", false, RepeatMode::one, "off"},
        {"a text for shuffle, an unknown mode", QString("true"), "Track", false, RepeatMode::off, "all"},
    };
    for (const Case& c : cases) {
        NowPlaying::Answer answer = song("Song");
        // An invalid QVariant in the case stands for a service that does not report the state: the
        // key is left out, not sent empty.
        if (c.shuffle.isValid()) answer.insert(nowplaying::shuffleKey, c.shuffle);
        if (c.repeat.isValid()) answer.insert(nowplaying::repeatModeKey, c.repeat);
        source.refresh();
        service.answer(answer);
        EXPECT_EQ(readings.back().isShuffled, c.shuffled) << c.label;
        EXPECT_EQ(readings.back().repeatMode, c.mode) << c.label;

        // The commands ask the service for the next state and publish nothing.
        const auto published = readings.size();
        // The fake collects what it is asked over all cases; emptied here, each list must hold
        // exactly one entry below.
        service.shuffles.clear();
        service.repeatModes.clear();
        source.toggleShuffle();
        source.cycleRepeat();
        EXPECT_EQ(service.shuffles, std::vector<bool>{!c.shuffled}) << c.label;
        EXPECT_EQ(service.repeatModes, std::vector<QString>{c.nextMode}) << c.label;
        EXPECT_EQ(readings.size(), published) << c.label;
    }
}

TEST_F(NowPlayingControllerTest, AnswerAfterTheSourceIsGoneIsIgnored) {
    // Shares the fixture's service, but `source` is never started in this test, so the open
    // request is this controller's.
    auto fresh = std::make_unique<NowPlayingController>(service, queue);
    bool called = false;
    fresh->setOnUpdate([&](const TrackInfo&) { called = true; });
    fresh->start();
    // Destroyed while its request is open. The service still holds the handler, which must then do
    // nothing.
    fresh.reset();
    service.answer(song("Late"));
    EXPECT_FALSE(called);
}

} // namespace
} // namespace tw::test
