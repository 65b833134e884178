#include "platform/gio/linux_workspace.h"

#include "platform/gio/glib_session_bus.h"

// GLib's headers use "signals" as a name; Qt defines it as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace tw {

bool LinuxWorkspace::openUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    // A launch is announced on the session bus.
    const GlibSessionBus bus;
    return g_app_info_launch_default_for_uri(uri.constData(), nullptr, nullptr);
}

bool LinuxWorkspace::launchApplication(const QStringList& desktopIds) {
    const GlibSessionBus bus;
    for (const QString& id : desktopIds) {
        const QByteArray file = (id + QStringLiteral(".desktop")).toUtf8();
        GDesktopAppInfo* info = g_desktop_app_info_new(file.constData());
        if (!info) continue;
        const bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, nullptr);
        g_object_unref(info);
        return launched;
    }
    return false;
}

} // namespace tw
