#include "platform/desktop_settings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace tw::desktopSettings {

QString configFileText(const QString& name) {
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + name);
    // Small settings files only; anything large is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20) return {};
    return QString::fromUtf8(file.readAll());
}

QString gsettingsString(const QString& schema, const QString& key) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty()) return {};
    QProcess process;
    process.start(tool, {QStringLiteral("get"), schema, key});
    if (!process.waitForFinished(2000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        return {};
    }
    // A GVariant text: 'value', with quotes and backslashes escaped.
    QString value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (value.size() < 2 || !value.startsWith('\'') || !value.endsWith('\'')) return {};
    value = value.mid(1, value.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        plain += value[i];
    }
    return plain;
}

} // namespace tw::desktopSettings
