#include "platform/gio/linux_workspace.h"

#include "platform/gio/glib_session_bus.h"

// GLib's headers use "signals" as a name; Qt defines it as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace tw {

namespace {

// GLib's reason, and the error freed.
QString reasonOf(GError* error) {
    if (!error) return {};
    QString reason = QString::fromUtf8(error->message);
    g_error_free(error);
    return reason;
}

OpenResult launched(GAppInfo* info) {
    GError* error = nullptr;
    const bool started = g_app_info_launch(info, nullptr, nullptr, &error);
    g_object_unref(info);
    if (started) return {};
    return {OpenResult::Kind::failed, reasonOf(error)};
}

} // namespace

OpenResult LinuxWorkspace::openUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty())
        return {OpenResult::Kind::failed, QStringLiteral("not an address: ") + url.toString()};
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    // A launch is announced on the session bus.
    const GlibSessionBus bus;
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error)) return {};
    // GIO says "not supported" where no program handles the type or scheme.
    const bool noProgram = error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_SUPPORTED;
    return {noProgram ? OpenResult::Kind::noProgram : OpenResult::Kind::failed, reasonOf(error)};
}

OpenResult LinuxWorkspace::launch(const ProgramChoice& choice) {
    const GlibSessionBus bus;
    if (!choice.contentType.isEmpty()) {
        const QByteArray type = choice.contentType.toUtf8();
        if (GAppInfo* info = g_app_info_get_default_for_type(type.constData(), FALSE)) return launched(info);
    }
    for (const QString& id : choice.desktopIdsFor(currentDesktops())) {
        const QByteArray file = (id + QStringLiteral(".desktop")).toUtf8();
        if (GDesktopAppInfo* info = g_desktop_app_info_new(file.constData())) return launched(G_APP_INFO(info));
    }
    return {OpenResult::Kind::noProgram, {}};
}

} // namespace tw
