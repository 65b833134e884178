#pragma once

#include "platform/login_item.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tw {

// An XDG autostart entry: `<autostartFolder>/<appId>.desktop` that runs
// `executable`. A file the desktop marked Hidden (or disabled, as GNOME
// does) counts as off, and switching on rewrites it.
class XdgAutostartLoginItem final : public LoginItem {
public:
    XdgAutostartLoginItem(QString autostartFolder, QString appId, QString executable);

    // $XDG_CONFIG_HOME/autostart
    static QString standardFolder();

    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;

    QString filePath() const;
    QByteArray fileContents() const;

    // True when the executable it starts lies inside a build folder (one
    // holding CMakeCache.txt), which login start loses once the build goes.
    bool startsABuild() const;

    // One argument as it goes on an Exec line: quoted where it has reserved
    // characters, field-code percent doubled, then escaped as a string value.
    static QString execArgument(const QString& argument);
    // A text as a string value: backslash, line feed, tab and carriage
    // return escaped (TryExec takes the path so).
    static QString stringValue(const QString& text);

private:
    QString folder_;
    QString appId_;
    QString executable_;
};

} // namespace tw
