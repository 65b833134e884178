#include "platform/gio/gio_desktop_settings.h"

// GLib's headers use "signals" as a name; Qt defines it as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace tw {

std::optional<QString> GioDesktopSettings::gsettingsString(const QString& schema, const QString& key) const {
    // g_settings_new() aborts the process on a schema that is not installed,
    // so the schema and its key are looked up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    const QByteArray schemaId = schema.toUtf8();
    const QByteArray keyName = key.toUtf8();
    GSettingsSchema* found = g_settings_schema_source_lookup(source, schemaId.constData(), TRUE);
    if (!found) return std::nullopt;
    std::optional<QString> value;
    if (g_settings_schema_has_key(found, keyName.constData())) {
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(found, keyName.constData());
        if (g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_STRING)) {
            GSettings* settings = g_settings_new_full(found, nullptr, nullptr);
            gchar* text = g_settings_get_string(settings, keyName.constData());
            value = QString::fromUtf8(text);
            g_free(text);
            g_object_unref(settings);
        }
        g_settings_schema_key_unref(schemaKey);
    }
    g_settings_schema_unref(found);
    return value;
}

} // namespace tw
