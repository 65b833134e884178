#include "platform/pulse/pulse_audio_output.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace tw::test {
namespace {

struct ScaleCase {
    std::vector<pa_volume_t> channels;
    double level;
    std::vector<pa_volume_t> expected;
};

std::ostream& operator<<(std::ostream& out, const ScaleCase& c) {
    out << "channels";
    for (pa_volume_t v : c.channels) out << ' ' << v;
    return out << " to " << c.level;
}

class ScaledChannels : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledChannels, KeepTheBalanceAndSetTheLoudest) {
    const ScaleCase& c = GetParam();
    pa_cvolume in{};
    in.channels = static_cast<uint8_t>(c.channels.size());
    for (std::size_t i = 0; i < c.channels.size(); ++i) in.values[i] = c.channels[i];
    const pa_cvolume out = PulseAudioOutput::scaled(in, c.level);
    ASSERT_EQ(out.channels, in.channels);
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out.values[i], c.expected[i]) << "channel " << i;
}

INSTANTIATE_TEST_SUITE_P(
    PulseAudioOutput, ScaledChannels,
    ::testing::Values(ScaleCase{{32768, 32768}, 0.5625, {36864, 36864}},
                      // The louder channel takes the level; the other stays at half of it.
                      ScaleCase{{16384, 32768}, 0.75, {24576, 49152}},
                      // From silence there is no balance to keep.
                      ScaleCase{{0, 0}, 0.25, {16384, 16384}},
                      ScaleCase{{65536}, 0.0, {0}},
                      // Above the normal volume is a level like any other; below 0 is 0.
                      ScaleCase{{78643, 78643}, 1.1375, {74547, 74547}},
                      ScaleCase{{32768, 32768}, -0.5, {0, 0}}));

} // namespace
} // namespace tw::test
