/*
 * Starts child processes that each own a window, asks X11AppWindows to hide some of them by
 * application id, and reads the outcome from the window manager's WM_STATE over a separate
 * connection. It needs a running window manager, since that is what sets the state. The windows
 * must all be in the normal state before hiding starts, or the count of hidden windows would
 * depend on timing.
 */
#include "platform/x11/x11_app_windows.h"
#include "support/child_services.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

namespace tw::test {
namespace {

// Another application: a window in a child process.
struct OtherApp {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    xcb_window_t window = 0;

    OtherApp(const QString& instance, const QString& wmClass, const QString& launchedFrom = {}) {
        auto environment = QProcessEnvironment::systemEnvironment();
        // GLib sets this variable in the applications it launches from a desktop entry; here it
        // ties the child to an entry that its window class does not name.
        if (!launchedFrom.isEmpty()) environment.insert("GIO_LAUNCHED_DESKTOP_FILE", launchedFrom);
        process->setProcessEnvironment(environment);
        process->start(TEST_WINDOW, {instance, wmClass});
        // The child prints its window id after mapping. Without a line in time the id stays 0,
        // which the test's wait counts as not ready.
        if (waitFor([&] { return process->canReadLine(); }, 10))
            window = process->readLine().trimmed().toUInt();
    }
    ~OtherApp() {
        // The end of its input is the child's signal to leave; it is killed only if it is still
        // there after three seconds.
        process->closeWriteChannel();
        if (!process->waitForFinished(3000)) process->kill();
    }
};

// Reads window properties on its own connection, so the checks do not rely on the class under
// test.
struct Probe {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_atom_t wmState = 0;
    Probe() {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 8, "WM_STATE"), nullptr);
        wmState = reply ? reply->atom : 0;
        free(reply);
    }
    ~Probe() { xcb_disconnect(c); }
    // 1 normal, 3 iconic, 0 not managed.
    uint32_t state(xcb_window_t w) const {
        // Asks for one 32-bit word from the start of the property, which holds the state. The
        // property's type is the WM_STATE atom too.
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmState, wmState, 0, 1), nullptr);
        uint32_t value = 0;
        // A window without the property gives a length of 0, and the result stays 0.
        if (reply && xcb_get_property_value_length(reply) >= 4) value = *static_cast<uint32_t*>(xcb_get_property_value(reply));
        free(reply);
        return value;
    }
    QString wmClass(xcb_window_t w) const {
        xcb_icccm_get_wm_class_reply_t reply;
        if (!xcb_icccm_get_wm_class_reply(c, xcb_icccm_get_wm_class(c, w), &reply, nullptr)) return {};
        // Copied before the wipe, which frees the memory class_name points into.
        const QString name = QString::fromLocal8Bit(reply.class_name);
        xcb_icccm_get_wm_class_reply_wipe(&reply);
        return name;
    }
};

TEST(AppWindowsX11, IconifiesTheListedApplicationsButNeverOurOwnWindows) {
    // An installed application whose windows carry another class.
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile desktop(applications + "/org.example.Mapped.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    // StartupWMClass is the only link between the id org.example.Mapped and a window of class
    // MappedWindow.
    desktop.write("[Desktop Entry]\nType=Application\nName=Mapped\nExec=mapped\nStartupWMClass=MappedWindow\n");
    desktop.close();

    OtherApp byClass("probe", "ProbeApp");
    OtherApp byLaunch("launched", "Whatever", "/usr/share/applications/org.example.Launched.desktop");
    OtherApp byDesktopFile("mapped", "MappedWindow");
    OtherApp bystander("bystander", "Bystander");
    QWidget panel;
    panel.resize(300, 40);
    panel.show();
    const auto panelWindow = xcb_window_t(panel.winId());

    Probe probe;
    const std::vector<xcb_window_t> others = {byClass.window, byLaunch.window, byDesktopFile.window, bystander.window};
    ASSERT_TRUE(waitFor([&] {
        for (auto w : others)
            if (w == 0 || probe.state(w) != XCB_ICCCM_WM_STATE_NORMAL) return false;
        return probe.state(panelWindow) == XCB_ICCCM_WM_STATE_NORMAL;
    }, 20)) << [&] {
        // Runs only when the wait has failed, to show which window was not ready.
        std::string states;
        for (auto w : others) states += std::to_string(w) + ":" + std::to_string(probe.state(w)) + " ";
        return states + "panel:" + std::to_string(probe.state(panelWindow));
    }();

    X11AppWindows windows;
    // In order: a class in another letter case, a desktop id with its suffix, one without it, our
    // own panel's class and a blank id. The first three match one child each, which makes 3; the
    // panel is listed and must still be left alone.
    const QStringList ids = {"probeapp", "org.example.Launched.desktop", "org.example.Mapped",
                             probe.wmClass(panelWindow), "  "};
    EXPECT_EQ(windows.hide(ids), 3);
    // Iconifying is a request that the window manager carries out later, so the state is waited
    // for.
    EXPECT_TRUE(waitFor([&] {
        return probe.state(byClass.window) == XCB_ICCCM_WM_STATE_ICONIC &&
               probe.state(byLaunch.window) == XCB_ICCCM_WM_STATE_ICONIC &&
               probe.state(byDesktopFile.window) == XCB_ICCCM_WM_STATE_ICONIC;
    }, 10));
    EXPECT_EQ(probe.state(bystander.window), uint32_t(XCB_ICCCM_WM_STATE_NORMAL));
    EXPECT_EQ(probe.state(panelWindow), uint32_t(XCB_ICCCM_WM_STATE_NORMAL));

    // Hidden windows are not asked again.
    EXPECT_EQ(windows.hide(ids), 0);
}

TEST(AppWindowsX11, WithoutAServerNothingHappens) {
    // No server listens on this display, so the connection fails and hide() has to cope without
    // one.
    X11AppWindows windows(":999999");
    EXPECT_EQ(windows.hide({"probeapp"}), 0);
}

} // namespace
} // namespace tw::test
