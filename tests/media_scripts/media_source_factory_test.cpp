/*
 * Checks how a controller type becomes a media source and how an artwork address becomes image
 * bytes. The sources are built over an engine that cannot run scripts, and the downloads answer
 * through a manual queue, so a result shows after the test runs the pending work.
 */
#include "media/media_source_factory.h"
#include "media/now_playing_controller.h"
#include "platform/qt/qt_artwork_fetch.h"
#include "platform/unavailable/unavailable_script_engine.h"
#include "script_fixture.h"
#include "support/fake_now_playing.h"

namespace tw::test {
namespace {

// Linux: the scripted kinds exist but are never available, so the playback
// owner falls back to the now-playing source.
TEST(MediaSourceFactory, ScriptedKindsAreUnavailableWithoutAnEngine) {
    ManualMainQueue queue;
    FakeNowPlaying nowPlaying;
    UnavailableScriptEngine linux(queue);
    AppleScriptRunner runner(linux, queue.clock());
    FakeBrowserTabs apps;
    // All three applications count as running, so the missing engine is what makes the sources
    // unavailable.
    apps.running = {"com.spotify.client", "com.apple.Music", "com.google.Chrome"};
    FakeArtworkDownloads artwork;
    SystemMediaSourceFactory factory(nowPlaying, queue);
    factory.useScripts({runner, apps, artwork, [] { return false; }});
    for (const auto type : {MediaControllerType::appleMusic, MediaControllerType::spotify, MediaControllerType::browser}) {
        auto source = factory.make(type);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->type(), type);
        EXPECT_FALSE(source->isAvailable()) << rawValue(type).toStdString();
    }
    // The source is a temporary that lives until this statement ends, long enough for the cast.
    EXPECT_TRUE(dynamic_cast<NowPlayingController*>(factory.make(MediaControllerType::nowPlaying).get()));
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

TEST(FetchArtworkDownloads, InlineAddressesAnswerLaterAndDecodeOnlyImages) {
    ManualMainQueue queue;
    QtArtworkFetch fetch;
    FetchArtworkDownloads downloads(fetch, queue);
    // A marker that tells "not called yet" apart from "called with empty bytes".
    QByteArray got = "unset";
    downloads.fetch("data:image/png;base64," + QString::fromLatin1(pngBytes(2).toBase64()),
                    [&](const QByteArray& bytes) { got = bytes; });
    EXPECT_EQ(got, "unset") << "never inside fetch";
    queue.runPending();
    ASSERT_TRUE(decodeArtwork(got));
    EXPECT_EQ(decodeArtwork(got)->width(), 2);
    // A refused address still gets its callback. The PNG from before is in got, so empty bytes
    // prove the call.
    downloads.fetch("ftp://example.invalid/x.png", [&](const QByteArray& bytes) { got = bytes; });
    queue.runPending();
    EXPECT_TRUE(got.isEmpty()) << "only file, data and web addresses";
    EXPECT_FALSE(decodeArtwork("not an image"));
}

} // namespace
} // namespace tw::test
