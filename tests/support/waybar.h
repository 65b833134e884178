#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace tw::test {

class HeadlessSway;

// waybar on a desktop of the test's own: one bar `height` pixels high on the
// compositor's top layer, along the output's top, a clock at its centre;
// light grey (`colour`) so that it stands apart from the notch on a
// screenshot. Its configuration and style are the test's own.
class Waybar {
public:
    Waybar(const HeadlessSway& desktop, int height);
    ~Waybar();
    Waybar(const Waybar&) = delete;
    Waybar& operator=(const Waybar&) = delete;

    static bool isInstalled();
    // The bar is on the output.
    bool isShown() const { return shown_; }
    static constexpr unsigned colour = 0xd0d0d0;

private:
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
    bool shown_ = false;
};

} // namespace tw::test
