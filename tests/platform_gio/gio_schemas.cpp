/*
 * Writes the files a GSettings test needs, compiles the schemas with GLib's own tool and points
 * the environment at the result.
 */
#include "gio_schemas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace tw::test {

void writeFile(const QString& path, const QByteArray& bytes) {
    // QFile creates the file but not the folders above it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void useSchemas(const TempHome& home, const QByteArray& schemas, const QByteArray& keyfile) {
    const QString folder = home.path() + "/schemas";
    ASSERT_NO_FATAL_FAILURE(writeFile(folder + "/test.gschema.xml", schemas));
    QProcess compile;
    compile.start(QStringLiteral("glib-compile-schemas"), {folder});
    ASSERT_TRUE(compile.waitForFinished(30000)) << "glib-compile-schemas did not end";
    ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();
    ASSERT_NO_FATAL_FAILURE(writeFile(home.config() + "/glib-2.0/settings/keyfile", keyfile));
    qputenv("GSETTINGS_SCHEMA_DIR", folder.toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
}

} // namespace tw::test
