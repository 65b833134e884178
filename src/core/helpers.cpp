/*
 * Stateless helpers for escaping text, comparing and lifting colours, reading a locale's clock
 * style, finding standard folders and taking the host from an address. Input they cannot use gives
 * a plain result instead of an error: false, the same colour, a folder under home, or nullopt.
 */
#include "core/helpers.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace tw {

// Works on single UTF-16 units. Surrogate halves fall in none of the ranges, so characters beyond
// the basic plane pass unchanged. A backslash is not escaped either, so the result cannot be
// turned back reliably.
QString escapedControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const auto u = c.unicode();
        if (u == '\n') out += QStringLiteral("\\n");
        else if (u == '\r') out += QStringLiteral("\\r");
        else if (u == '\t') out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else out += c;
    }
    return out;
}

bool isApproximately(const QColor& a, const QColor& b, double tolerance) {
    if (!a.isValid() || !b.isValid()) return false;
    const QColor x = a.toRgb(), y = b.toRgb();
    // Each channel must pass alone; small differences are not summed.
    return std::abs(x.redF() - y.redF()) < tolerance && std::abs(x.greenF() - y.greenF()) < tolerance &&
           std::abs(x.blueF() - y.blueF()) < tolerance;
}

QColor adjusted(const QColor& color, double minimumBrightness, double minimumSaturation) {
    if (!color.isValid()) return color;
    float h = 0, s = 0, v = 0, alpha = 0;
    color.toHsv().getHsvF(&h, &s, &v, &alpha);
    // Achromatic colours report hue -1; black's hue is red's.
    if (h < 0) h = 0;
    // Black with minimums of 0.5 brightness and 0.6 saturation has hue 0 by now and becomes a dark
    // red, about (0.5, 0.2, 0.2).
    const float saturation = std::max(s, static_cast<float>(minimumSaturation));
    const float brightness = std::max(v, static_cast<float>(minimumBrightness));
    if (saturation == s && brightness == v) return color;
    return QColor::fromHsvF(h, saturation, brightness, alpha).toRgb();
}

bool hasTwelveHourClock(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // Text in single quotes is literal in a Qt time format, so an "a" there is no marker: "HH 'a'
    // mm" gives false. A doubled quote flips the flag twice and changes nothing.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) return true;
    }
    return false;
}

QString standardDirectory(StandardFolder kind, const QString& fallback) {
    // The starting value also covers a kind outside the four cases.
    QStandardPaths::StandardLocation location = QStandardPaths::GenericCacheLocation;
    switch (kind) {
    case StandardFolder::desktop: location = QStandardPaths::DesktopLocation; break;
    case StandardFolder::downloads: location = QStandardPaths::DownloadLocation; break;
    case StandardFolder::pictures: location = QStandardPaths::PicturesLocation; break;
    case StandardFolder::caches: location = QStandardPaths::GenericCacheLocation; break;
    }
    const QString found = QStandardPaths::writableLocation(location);
    // Qt returns an empty path when it cannot determine the location; the fallback is then taken
    // relative to home.
    if (!found.isEmpty()) return found;
    return QDir::homePath() + QLatin1Char('/') + fallback;
}

std::optional<QString> hostOf(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    // An address without a scheme is relative and has no host to give, even if it begins with a
    // domain name.
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    QString host = url.host().toLower();
    if (host.isEmpty()) return std::nullopt;
    if (host.startsWith(QStringLiteral("www."))) host.remove(0, 4);
    return host;
}

} // namespace tw
