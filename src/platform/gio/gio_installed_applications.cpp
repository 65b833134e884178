/*
 * Lists the installed applications and finds one by id, both through GIO. describe() builds every
 * entry and strips the .desktop ending from its id; find() puts the ending back, so an id taken
 * from list() can be passed to it.
 */
#include "platform/gio/gio_installed_applications.h"

#include "platform/installed_applications.h"

#include <QCollator>
#include <algorithm>

// GLib's headers use "signals" as a name; Qt defines it as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace tw {

namespace {

// Takes the first of a themed icon's names that the current theme has. The result is a null icon
// when none matches, when a file icon has no local path, or for other kinds of icon.
QIcon iconOf(GAppInfo* info) {
    GIcon* icon = g_app_info_get_icon(info);
    if (!icon) return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (int i = 0; names && names[i]; ++i) {
            const QString name = QString::fromUtf8(names[i]);
            if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
        }
        return {};
    }
    if (G_IS_FILE_ICON(icon)) {
        gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        QIcon result = path ? QIcon(QString::fromUtf8(path)) : QIcon();
        g_free(path);
        return result;
    }
    return {};
}

InstalledApplication describe(GAppInfo* info) {
    QString id = QString::fromUtf8(g_app_info_get_id(info));
    // The ending is eight characters long: org.example.App.desktop becomes org.example.App.
    if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
    return {id, QString::fromUtf8(g_app_info_get_display_name(info)), iconOf(info)};
}

} // namespace

std::vector<InstalledApplication> GioInstalledApplications::list() const {
    std::vector<InstalledApplication> apps;
    GList* all = g_app_info_get_all();
    for (GList* node = all; node; node = node->next) {
        auto* info = G_APP_INFO(node->data);
        // An entry without an id is left out, since find() could not look it up.
        if (g_app_info_should_show(info) && g_app_info_get_id(info)) apps.push_back(describe(info));
    }
    g_list_free_full(all, g_object_unref);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal, and the stable sort keeps those in GIO's
    // order.
    std::stable_sort(apps.begin(), apps.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.name, b.name) < 0; });
    return apps;
}

// Does not ask whether the application should be shown, so one left out of list() can still be
// found.
std::optional<InstalledApplication> GioInstalledApplications::find(const QString& id) const {
    if (id.isEmpty() || id.contains(QLatin1Char('/'))) return std::nullopt;
    const QByteArray file = (id + QStringLiteral(".desktop")).toUtf8();
    GDesktopAppInfo* info = g_desktop_app_info_new(file.constData());
    if (!info) return std::nullopt;
    InstalledApplication app = describe(G_APP_INFO(info));
    g_object_unref(info);
    return app;
}

} // namespace tw
