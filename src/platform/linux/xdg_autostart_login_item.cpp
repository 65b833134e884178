/*
 * Switches login start on and off by writing or deleting one desktop entry. The file is the only
 * state: isEnabled reads it afresh on each call, and setEnabled(true) replaces it whole with
 * fileContents. The executable's path goes into that text twice, through stringValue for TryExec
 * and through execArgument, which adds quoting first, for Exec.
 */
#include "platform/linux/xdg_autostart_login_item.h"

#include "platform/linux/desktop_entry.h"
#include "platform/whole_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <sys/stat.h>

namespace tw {

namespace {

bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// The entry's boolean `key`, when the file sets it.
std::optional<bool> entryFlag(const QByteArray& contents, const QByteArray& key) {
    const auto value = desktopEntryValue(contents, QString::fromUtf8(key));
    if (!value) return std::nullopt;
    // Only the exact text `true` counts, so a key set to `1` reads as false, unlike a missing key,
    // which leaves the default to the caller.
    return *value == QLatin1String("true");
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartFolder, QString appId, QString executable)
    : folder_(std::move(autostartFolder)), appId_(std::move(appId)), executable_(std::move(executable)) {}

QString XdgAutostartLoginItem::standardFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString XdgAutostartLoginItem::filePath() const { return folder_ + QLatin1Char('/') + appId_ + QStringLiteral(".desktop"); }

bool XdgAutostartLoginItem::isEnabled() const {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray contents = file.readAll();
    // Hidden is looked at first and wins over the other flag. With neither key set, the file's
    // presence alone means on.
    if (entryFlag(contents, "Hidden").value_or(false)) return false;
    return entryFlag(contents, "X-GNOME-Autostart-enabled").value_or(true);
}

std::optional<QString> XdgAutostartLoginItem::setEnabled(bool enabled) {
    if (!enabled) {
        QFile file(filePath());
        // A file already gone is success, so switching off twice does no harm.
        if (!file.exists() || file.remove()) return std::nullopt;
        return file.errorString();
    }
    if (!QDir().mkpath(folder_)) return QStringLiteral("cannot create the folder %1").arg(folder_);
    // A desktop entry cut short could start something else: whole or none.
    if (const int error = replaceWholeFile(filePath(), fileContents(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH))
        return writeFailureReason(error);
    return std::nullopt;
}

bool XdgAutostartLoginItem::startsABuild() const {
    for (QString folder = QFileInfo(executable_).absolutePath();;) {
        if (QFileInfo::exists(folder + QStringLiteral("/CMakeCache.txt"))) return true;
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent, which ends the climb. For /src/build/bin/app the folders
        // tried are /src/build/bin, /src/build, /src and /.
        if (parent == folder) return false;
        folder = parent;
    }
}

QByteArray XdgAutostartLoginItem::fileContents() const {
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Tarnwick\n");
    // Without the program (a package removed) the entry starts nothing.
    text += QStringLiteral("TryExec=") + stringValue(executable_) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + execArgument(executable_) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QString XdgAutostartLoginItem::execArgument(const QString& argument) {
    // Exec-level form: quotes around arguments with reserved characters,
    // and inside them a backslash before ", `, $ and \.
    QString exec;
    // An empty argument needs quotes too, or nothing would stand for it on the line.
    const bool quote = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved);
    if (quote) exec += QLatin1Char('"');
    for (const QChar c : argument) {
        // For /a b$c the space calls for quotes and the dollar for a backslash, giving "/a b\$c";
        // stringValue then doubles that backslash.
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            exec += QLatin1Char('\\');
        exec += c;
        // A single percent would start a field code. It is doubled with or without quotes, so 50%
        // becomes 50%%.
        if (c == QLatin1Char('%')) exec += QLatin1Char('%');
    }
    if (quote) exec += QLatin1Char('"');

    // The value is a string first: its escapes are undone before the quoting.
    return stringValue(exec);
}

QString XdgAutostartLoginItem::stringValue(const QString& text) {
    QString value;
    // One pass over the input, so the backslashes added here are not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

} // namespace tw
