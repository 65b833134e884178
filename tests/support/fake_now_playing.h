/*
 * Records what is sent to a now-playing service and holds back its replies. Requests for
 * information queue their completions until answer() hands the same answer to all of them.
 * Commands, seeks, shuffle and repeat changes are kept in call order, while the preferred player
 * keeps only the last value.
 */
#pragma once

#include "platform/now_playing.h"
#include "support/fixture_files.h"

#include <QColor>
#include <QImage>
#include <vector>

namespace tw::test {

// A now-playing service whose answers the test hands out.
class FakeNowPlaying final : public NowPlaying {
public:
    bool providesInfo() const override { return reachable; }
    bool needsFirstAnswer() const override { return firstAnswerRule; }
    void getNowPlayingInfo(std::function<void(const Answer&)> completion) override {
        ++requests;
        pending.push_back(std::move(completion));
    }
    void registerForNotifications() override { ++registrations; }
    NotificationCenter& notifications() override { return center; }
    void sendCommand(NowPlayingCommand command) override { commands.push_back(command); }
    void setElapsedTime(double seconds) override { elapsedTimes.push_back(seconds); }
    void setShuffle(bool on) override { shuffles.push_back(on); }
    void setRepeatMode(const QString& mode) override { repeatModes.push_back(mode); }
    void setPreferredPlayer(PreferredPlayer kind) override { preferred = kind; }

    // Artwork bytes as a player hands them out: a small PNG of one colour.
    static QByteArray pngBytes(QColor color) {
        // The format has no alpha, so a translucent colour comes out opaque.
        QImage image(6, 6, QImage::Format_RGB32);
        image.fill(color);
        return pngOf(image);
    }

    // Completes every request asked so far with `answer`.
    void answer(const Answer& answer) {
        // The queue is taken over before the loop: a completion that asks again adds to the fresh
        // `pending` and waits for the next answer, and cannot grow the vector being walked.
        auto waiting = std::exchange(pending, {});
        for (auto& completion : waiting) completion(answer);
    }

    bool reachable = true;
    bool firstAnswerRule = false;
    int requests = 0;
    int registrations = 0;
    std::vector<std::function<void(const Answer&)>> pending;
    std::vector<NowPlayingCommand> commands;
    std::vector<double> elapsedTimes;
    std::vector<bool> shuffles;
    std::vector<QString> repeatModes;
    PreferredPlayer preferred = PreferredPlayer::any;
    NotificationCenter center;
};

} // namespace tw::test
