#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>

namespace tw {

// The game's own source of randomness. The same seed gives the same draws on
// every machine: values are made from the generator's raw bits, not through
// the standard distributions, whose results differ between libraries.
class GameRandom {
public:
    explicit GameRandom(std::uint64_t seed) : engine_(seed) {}

    static std::uint64_t freshSeed() { return (std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}(); }

    // Uniform in [lo, hi], both ends included.
    double uniform(double lo, double hi) {
        constexpr double top = double((std::uint64_t(1) << 53) - 1);
        const double unit = double(engine_() >> 11) / top;
        return lo + (hi - lo) * unit;
    }

    // Uniform in [0, count).
    std::size_t index(std::size_t count) {
        const double unit = double(engine_() >> 11) / double(std::uint64_t(1) << 53);
        return std::min(count - 1, std::size_t(unit * double(count)));
    }

private:
    std::mt19937_64 engine_;
};

} // namespace tw
