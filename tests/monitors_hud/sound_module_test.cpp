/*
 * Loads the sound module from its folder and follows its output to a private PulseAudio server
 * found through the environment. An empty folder must give no output and an error text.
 */
#include "platform/qt/qt_main_queue.h"
#include "platform/sound_module.h"
#include "support/child_services.h"
#include "support/pulse_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// PULSE_SERVER for the life of the guard: the module's output finds its
// server by libpulse's own lookup, as the app's does.
class ServerInEnvironment {
public:
    explicit ServerInEnvironment(const QString& address) : saved_(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", address.toUtf8());
    }
    ~ServerInEnvironment() {
        // A null value means the variable was not set, which differs from set but empty, so it is
        // removed instead of restored.
        if (saved_.isNull()) qunsetenv("PULSE_SERVER");
        else qputenv("PULSE_SERVER", saved_);
    }

private:
    QByteArray saved_;
};

TEST(SoundModule, LoadsFromItsFolderAndSaysWhyWhenMissing) {
    ASSERT_TRUE(PulseServer::installed()) << "pulseaudio and pactl are not installed";
    PulseServer server;
    ASSERT_TRUE(server.start());
    server.setVolume({"32768"});
    // Must be set before the module loads, since its output looks the server up itself.
    ServerInEnvironment lookup(server.address());
    QtMainQueue queue;
    QString error;
    std::unique_ptr<AudioOutput> output = loadSoundModule(QStringLiteral(TW_SOUND_MODULE_DIR), queue, &error);
    ASSERT_NE(output, nullptr) << qPrintable(error);
    int changes = 0;
    output->setChangeHandler([&] { ++changes; });
    // The connection comes up asynchronously; 32768 of 65536 reads as 0.5.
    EXPECT_TRUE(waitFor([&] { return output->serverReached() && output->volume() == 0.5; }));
    EXPECT_GT(changes, 0);

    QTemporaryDir empty;
    EXPECT_EQ(loadSoundModule(empty.path(), queue, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace tw::test
