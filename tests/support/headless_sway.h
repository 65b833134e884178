#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace tw::test {

// A Wayland desktop of the test's own: sway on its headless back end (one
// 1920 × 1080 output in `background`'s colour, no input devices) with
// XWayland, whose X display our X clients use as they would under any
// Wayland session. Sway refuses to
// run as root: a root test runs it as the user "nobody", and lets itself
// into the X display. The pointer is then moved at the Wayland level with
// `VirtualPointer`.
class HeadlessSway {
public:
    HeadlessSway();
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    bool isRunning() const { return !xDisplay_.isEmpty(); }
    // Why it is not running; empty when it is.
    const QString& failure() const { return failure_; }
    // Whether sway, XWayland and setpriv are installed here.
    static bool isInstalled();
    // XWayland's display, for example ":3".
    const QString& xDisplay() const { return xDisplay_; }
    // What a Wayland client of this desktop needs in its environment.
    QProcessEnvironment waylandEnvironment() const;
    // sway's IPC socket, as $SWAYSOCK names it to its clients.
    const QString& ipcSocket() const { return ipcSocket_; }
    // The output as the compositor shows it (grim); null without grim or on failure.
    QImage screenshot() const;
    static bool canScreenshot();
    // Waits at most `seconds` until the output shows what `shows` wants, and
    // gives the last picture, kept as `name` where the run asks for pictures
    // to look at ($TARNWICK_SHOTS).
    QImage screenshotUntil(const char* name, const std::function<bool(const QImage&)>& shows,
                           double seconds = 5) const;
    static constexpr unsigned background = 0x3465a4;
    static constexpr int outputWidth = 1920, outputHeight = 1080;

    // Plugs in another headless output of the standard size with its top
    // left at `position`; gives its name, empty on failure.
    QString addOutput(QPoint position);
    // Unplugs an output `addOutput` gave. From then on the virtual pointer's
    // moves no longer reach XWayland (sway 1.7): a test that unplugs one
    // comes last in its run.
    void removeOutput(const QString& name);

private:
    // swaymsg's answer to `arguments`; null when it failed.
    QByteArray message(const QStringList& arguments) const;

    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
    QString xDisplay_, waylandDisplay_, ipcSocket_, failure_;
};

// A pointer device on the desktop (the compositor's virtual-pointer
// protocol): moves are the same as a mouse's, seen by Wayland windows and
// XWayland alike.
class VirtualPointer {
public:
    // `tool` is the virtual_pointer program; `layout` the size of all the
    // outputs together, where more than the first are plugged in.
    VirtualPointer(const HeadlessSway& desktop, const QString& tool,
                   QSize layout = QSize(HeadlessSway::outputWidth, HeadlessSway::outputHeight));
    ~VirtualPointer();
    bool isReady() const { return ready_; }
    // Puts the pointer at `x`, `y` of the layout; true once the compositor has it.
    bool moveTo(int x, int y);

private:
    std::unique_ptr<QProcess> process_;
    bool ready_ = false;
};

} // namespace tw::test
