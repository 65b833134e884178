#include "gio_schemas.h"
#include "platform/gio/gio_desktop_settings.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The schema the screenshot folder is read from, as GNOME Screenshot
// installs it, with a key of another type beside it, and one more schema.
const QByteArray schemas = R"(<schemalist>
  <schema id="org.gnome.gnome-screenshot" path="/org/gnome/gnome-screenshot/">
    <key name="auto-save-directory" type="s"><default>''</default></key>
    <key name="include-pointer" type="b"><default>false</default></key>
  </schema>
  <schema id="org.test.tarnwick" path="/org/test/tarnwick/">
    <key name="folder" type="s"><default>'/by default'</default></key>
  </schema>
</schemalist>
)";

// The one test sets the schemas for all its cases.
TEST(GioDesktopSettingsTest, ReadsStringKeysOfInstalledSchemasAndNothingElse) {
    TempHome home;
    ASSERT_NO_FATAL_FAILURE(useSchemas(
        home, schemas, "[org/gnome/gnome-screenshot]\nauto-save-directory=\"/home/me/Bob's \\\"Shots\\\"\"\n"));

    const GioDesktopSettings desktop;
    struct Case {
        const char* schema;
        const char* key;
        std::optional<QString> reads;
    };
    for (const Case& c : {
             Case{"org.gnome.gnome-screenshot", "auto-save-directory", "/home/me/Bob's \"Shots\""},
             Case{"org.test.tarnwick", "folder", "/by default"},
             Case{"org.gnome.gnome-screenshot", "include-pointer", std::nullopt},
             Case{"org.gnome.gnome-screenshot", "no-such-key", std::nullopt},
             Case{"org.test.not-installed", "folder", std::nullopt},
         }) {
        SCOPED_TRACE(std::string(c.schema) + " " + c.key);
        EXPECT_EQ(desktop.gsettingsString(c.schema, c.key), c.reads);
    }
}

} // namespace
} // namespace tw::test
