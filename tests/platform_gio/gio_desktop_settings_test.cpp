#include "platform/gio/gio_desktop_settings.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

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

// GLib settles the schema folders and the backend on first use, once per
// process: the one test sets both for all its cases. The keyfile backend
// keeps everything in the temporary home.
TEST(GioDesktopSettingsTest, ReadsStringKeysOfInstalledSchemasAndNothingElse) {
    TempHome home;
    const QString folder = home.path() + "/schemas";
    write(folder + "/org.gnome.gnome-screenshot.gschema.xml", schemas);
    QProcess compile;
    compile.start(QStringLiteral("glib-compile-schemas"), {folder});
    ASSERT_TRUE(compile.waitForFinished(30000)) << "glib-compile-schemas did not end";
    ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();
    write(home.config() + "/glib-2.0/settings/keyfile",
          "[org/gnome/gnome-screenshot]\nauto-save-directory=\"/home/me/Bob's \\\"Shots\\\"\"\n");
    qputenv("GSETTINGS_SCHEMA_DIR", folder.toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");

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
