#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace tw {

class Settings;

// A named look: the custom accent (none: the system accent), the notch tint
// and its strength, and the slider and spectrum colour choices. Colours are
// "#RRGGBB" texts.
struct NotchTheme {
    QString name;
    std::optional<QString> accent;
    QString notchTint;
    double tintIntensity = 0;
    QString sliderColor;
    QString spectrumColor;

    QString id() const { return name; }
    bool operator==(const NotchTheme&) const = default;

    static const std::vector<NotchTheme>& builtIns();

    // "#RRGGBB", upper case; alpha dropped.
    static QString encode(const QColor& color);
    // The colour of a "#RRGGBB" text (blanks and tabs around it and the "#"
    // optional; "RRGGBBAA" keeps its alpha); white for anything else.
    static QColor decode(const QString& text);
    static bool isColorText(const QString& text);

    QJsonObject toJson() const;
    // None when a required key is missing, a value has the wrong type or a
    // colour is not a colour text.
    static std::optional<NotchTheme> fromJson(const QJsonValue& value);
};

// The saved themes under "themes"; [] when missing or when any element does
// not decode (the stored data is left as it is).
std::vector<NotchTheme> savedThemes(const Settings& settings);
// False while data under "themes" does not decode.
bool savedThemesReadable(const Settings& settings);
// Refuses (and logs) while the stored list cannot be decoded, so a list the
// user made is never replaced by what could be read of it.
bool saveThemes(Settings& settings, const std::vector<NotchTheme>& themes);
// The current look captured under `name`.
NotchTheme currentTheme(const Settings& settings, const QString& name);
// Writes the theme's values into the look settings, one write each, and
// records its name under "activeThemeName".
void applyTheme(Settings& settings, const NotchTheme& theme);

} // namespace tw
