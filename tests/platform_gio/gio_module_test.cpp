/*
 * Runs the three lazy desktop adapters twice, first with loaders that find the built module and
 * then with loaders pointed at an empty folder. Both halves share one load counter and one error
 * text. The first half needs the schema, the stored value and the desktop entry in the temporary
 * home before an adapter is used.
 */
#include "gio_schemas.h"
#include "platform/gio_module.h"
#include "platform/qt/lazy_desktop_adapters.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// Serves as the application's id and as the name of its desktop entry without the suffix.
const QString recorder = QStringLiteral("org.test.Recorder");

// Each adapter is made by the module on its first use, once; from the build
// folder they answer through GIO, and without the module the desktop has no
// settings and no applications, opens nothing, and is not asked again.
TEST(GioModule, MakesEachAdapterOnFirstUseAndAnswersNothingWithoutIt) {
    TempHome home;
    ASSERT_NO_FATAL_FAILURE(useSchemas(home, R"(<schemalist>
  <schema id="org.test.tarnwick" path="/org/test/tarnwick/">
    <key name="folder" type="s"><default>''</default></key>
  </schema>
</schemalist>
)",
                                       "[org/test/tarnwick]\nfolder='/shots'\n"));
    // Launching the entry touches this path, so the file's existence proves that the command ran.
    const QString launched = home.path() + "/launched";
    ASSERT_NO_FATAL_FAILURE(
        writeFile(home.data() + "/applications/" + recorder + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=Recorder\nExec=touch " + launched.toUtf8() + "\n"));

    int loads = 0;
    QString error;
    // Wraps a loader so that each call is counted. Folder and loader are captured by value because
    // the returned lambda outlives this call; the counter and error text stay shared.
    const auto from = [&](const QString& folder, auto load) {
        return [&loads, &error, folder, load] {
            ++loads;
            return load(folder, &error);
        };
    };
    const QString built = QStringLiteral(TW_GIO_MODULE_DIR);
    LazyDesktopSettings settings(from(built, &loadGioDesktopSettings));
    LazyInstalledApplications applications(from(built, &loadGioInstalledApplications));
    LazyWorkspace workspace(from(built, &loadGioWorkspace));
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(settings.gsettingsString("org.test.tarnwick", "folder"), QStringLiteral("/shots"));
    // GSettings ends the process when asked for a key its schema lacks, so getting nullopt here
    // also shows that the key was checked first.
    EXPECT_EQ(settings.gsettingsString("org.test.tarnwick", "other"), std::nullopt);
    const std::optional<InstalledApplication> found = applications.find(recorder);
    ASSERT_TRUE(found.has_value()) << qPrintable(error);
    EXPECT_EQ(found->name, QStringLiteral("Recorder"));
    const std::vector<InstalledApplication> listed = applications.list();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const auto& app) { return app.id == recorder; }));
    // The first candidate is not installed, so the launch succeeds only by going on to the second.
    EXPECT_TRUE(workspace.launch({"recorder", {}, {{"org.test.NotInstalled", {}}, {recorder, {}}}}).opened());
    // The command runs in its own process and may finish after launch() has returned.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(launched); }));
    // Five calls on three adapters made three loads, one for each adapter.
    EXPECT_EQ(loads, 3);

    QTemporaryDir empty;
    loads = 0;
    LazyDesktopSettings noSettings(from(empty.path(), &loadGioDesktopSettings));
    LazyInstalledApplications noApplications(from(empty.path(), &loadGioInstalledApplications));
    LazyWorkspace noWorkspace(from(empty.path(), &loadGioWorkspace));
    EXPECT_EQ(noSettings.gsettingsString("org.test.tarnwick", "folder"), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(noSettings.gsettingsString("org.test.tarnwick", "folder"), std::nullopt);
    EXPECT_TRUE(noApplications.list().empty());
    EXPECT_EQ(noApplications.find(recorder), std::nullopt);
    EXPECT_FALSE(noWorkspace.launch({"recorder", {}, {{recorder, {}}}}).opened());
    EXPECT_FALSE(noWorkspace.openUrl(QUrl(QStringLiteral("https://example.org/"))).opened());
    // Six calls, still three loads: a failed load is remembered like a successful one.
    EXPECT_EQ(loads, 3);
}

} // namespace
} // namespace tw::test
