/*
 * Turns named looks into JSON and back, and moves them between the settings and NotchTheme values.
 * Reading the saved list is all or nothing: one element that does not decode makes the whole list
 * unreadable, and saving then refuses to overwrite it. currentTheme captures a look from the
 * settings and applyTheme writes one back, with colours passing through encode and decode as
 * texts. Slider and spectrum choices travel as display texts, so the built-in rows must spell them
 * exactly as the option tables do.
 */
#include "core/notch_theme.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Strips spaces and tabs only; a line feed at either end stays and later fails the hex test. Text
// made of blanks alone ends with start equal to end and gives an empty string.
QString trimmedBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.mid(start, end - start);
}

// The hex digits of a colour text, or none.
std::optional<QString> hexDigits(const QString& text) {
    QString digits = trimmedBlanks(text);
    // Only one "#" is taken off: " #0A84FF" becomes "0A84FF", while "##0A84F" keeps a "#" among
    // its six characters and fails the hex test below.
    if (digits.startsWith('#')) digits.remove(0, 1);
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    // decode parses the digit pairs without checking for failure, so every character has to be
    // proven a hex digit here.
    const bool hex = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!hex) return std::nullopt;
    return digits;
}

} // namespace

const std::vector<NotchTheme>& NotchTheme::builtIns() {
    // Built on the first call and kept, so the returned reference stays valid. A misspelt choice
    // text would raise no error; applyTheme would quietly use its fallback instead.
    static const std::vector<NotchTheme> themes{
        {"Default", std::nullopt, "#0A84FF", 0, "White", "Match album art"},
        {"Midnight", "#5E5CE6", "#1B1B3A", 0.35, "Accent color", "Accent color"},
        {"Sunset", "#FF6B35", "#3B1F2B", 0.4, "Match album art", "Match album art"},
        {"Forest", "#30D158", "#12261A", 0.35, "Accent color", "Accent color"},
        {"Mono", "#9E9E9E", "#000000", 0, "White", "White"},
        {"Bubblegum", "#FF375F", "#3A1030", 0.45, "Accent color", "Match album art"},
    };
    return themes;
}

QString NotchTheme::encode(const QColor& color) {
    // An invalid colour is written as white, the same answer decode gives for text it cannot read.
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::white);
    // Rounds to the nearest of 256 steps: 0.5 gives 127.5, then 128, written "80". The clamp keeps
    // each component within two hex digits.
    const auto component = [](float value) { return int(std::clamp<long>(std::lround(double(value) * 255), 0, 255)); };
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QChar('0'))
        .arg(component(rgb.greenF()), 2, 16, QChar('0'))
        .arg(component(rgb.blueF()), 2, 16, QChar('0'))
        .toUpper();
}

bool NotchTheme::isColorText(const QString& text) { return hexDigits(text).has_value(); }

QColor NotchTheme::decode(const QString& text) {
    const auto digits = hexDigits(text);
    if (!digits) return Qt::white;
    // Takes two digits at an offset: "5E5CE6" gives 94, 92 and 230. In the eight-digit form alpha
    // comes last, whereas Qt's own colour names put it first, so QColor's text parser would mix up
    // the components.
    const auto byte = [&](int at) { return digits->mid(at, 2).toInt(nullptr, 16); };
    return QColor(byte(0), byte(2), byte(4), digits->size() == 8 ? byte(6) : 255);
}

QJsonObject NotchTheme::toJson() const {
    QJsonObject o{{"name", name},
                  {"notchTint", notchTint},
                  {"tintIntensity", tintIntensity},
                  {"sliderColor", sliderColor},
                  {"spectrumColor", spectrumColor}};
    // The key is left out when there is no accent, and fromJson reads a missing key as none, so
    // the round trip holds.
    if (accent) o.insert("accent", *accent);
    return o;
}

std::optional<NotchTheme> NotchTheme::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    // Types are tested before reading because toString on a value of another type gives a null
    // string rather than an error.
    for (const char* k : {"name", "notchTint", "sliderColor", "spectrumColor"})
        if (!o.value(k).isString()) return std::nullopt;
    if (!o.value("tintIntensity").isDouble()) return std::nullopt;
    const QJsonValue accent = o.value("accent");
    // Missing and null both mean no accent; a number, array or other non-text value rejects the
    // theme.
    if (!accent.isUndefined() && !accent.isNull() && !accent.isString()) return std::nullopt;

    NotchTheme theme{o.value("name").toString(),
                     accent.isString() ? std::optional(accent.toString()) : std::nullopt,
                     o.value("notchTint").toString(),
                     o.value("tintIntensity").toDouble(),
                     o.value("sliderColor").toString(),
                     o.value("spectrumColor").toString()};
    // decode would silently turn a bad colour into white, so it is caught here. The intensity
    // range and the two choice texts are not checked; applyTheme brings those into range.
    if (!isColorText(theme.notchTint) || (theme.accent && !isColorText(*theme.accent))) return std::nullopt;
    return theme;
}

namespace {

// None: stored but not decodable.
std::optional<std::vector<NotchTheme>> readThemes(const Settings& settings) {
    const QVariant stored = settings.store().value(key::savedThemes.key());
    // An absent key, or a value that is not bytes, counts as a readable empty list, so a first
    // save goes through.
    if (stored.typeId() != QMetaType::QByteArray) return std::vector<NotchTheme>{};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    std::vector<NotchTheme> themes;
    for (const QJsonValue& element : document.array()) {
        auto theme = NotchTheme::fromJson(element);
        // Skipping just the bad element would let the next save drop it for good, so the whole
        // list is reported as unreadable.
        if (!theme) return std::nullopt;
        themes.push_back(std::move(*theme));
    }
    return themes;
}

} // namespace

std::vector<NotchTheme> savedThemes(const Settings& settings) { return readThemes(settings).value_or(std::vector<NotchTheme>{}); }

bool savedThemesReadable(const Settings& settings) { return readThemes(settings).has_value(); }

bool saveThemes(Settings& settings, const std::vector<NotchTheme>& themes) {
    // The store is read afresh on each call, so saving works again as soon as the stored data
    // decodes or is gone.
    if (!readThemes(settings)) {
        DiagnosticLog::write("app", "saved themes not replaced: the stored list cannot be read");
        return false;
    }
    QJsonArray array;
    for (const NotchTheme& theme : themes) array.append(theme.toJson());
    settings.set(key::savedThemes, QJsonDocument(array).toJson(QJsonDocument::Compact));
    return true;
}

NotchTheme currentTheme(const Settings& settings, const QString& name) {
    NotchTheme theme;
    theme.name = name;
    // With the custom accent switched off the theme records none, even if a custom colour is still
    // stored.
    if (settings.get(key::useCustomAccentColor)) theme.accent = NotchTheme::encode(settings.get(key::customAccentColor));
    theme.notchTint = NotchTheme::encode(settings.get(key::notchTintColor));
    theme.tintIntensity = settings.get(key::notchTintIntensity);
    theme.sliderColor = rawValue(settings.get(key::sliderColor));
    theme.spectrumColor = rawValue(settings.get(key::spectrumColor));
    return theme;
}

void applyTheme(Settings& settings, const NotchTheme& theme) {
    // The colour is stored before the switch, so an observer woken by the switch already reads the
    // new accent. A theme without an accent leaves the stored custom colour alone and only turns
    // it off.
    if (theme.accent) settings.set(key::customAccentColor, NotchTheme::decode(*theme.accent));
    settings.set(key::useCustomAccentColor, theme.accent.has_value());
    settings.set(key::notchTintColor, NotchTheme::decode(theme.notchTint));
    // std::clamp hands NaN back unchanged, so non-finite values are sent to 0 first; 1.7 becomes
    // 1.
    settings.set(key::notchTintIntensity, std::isfinite(theme.tintIntensity) ? std::clamp(theme.tintIntensity, 0.0, 1.0) : 0.0);
    const auto slider = optionFromRaw<SliderColorEnum>(theme.sliderColor);
    // An empty optional equals none of the cases, so it is dereferenced only when it holds a
    // value. "White" and unknown texts both end as white; the spectrum below falls back to album
    // art in the same way.
    settings.set(key::sliderColor, slider == SliderColorEnum::albumArt || slider == SliderColorEnum::accent
                                       ? *slider
                                       : SliderColorEnum::white);
    const auto spectrum = optionFromRaw<SliderColorEnum>(theme.spectrumColor);
    settings.set(key::spectrumColor, spectrum == SliderColorEnum::white || spectrum == SliderColorEnum::accent
                                         ? *spectrum
                                         : SliderColorEnum::albumArt);
    // Written last, so whoever reacts to the new name finds the rest of the look already stored.
    settings.set(key::activeThemeName, theme.name);
}

} // namespace tw
