/*
 * Reads typed values out of an untyped store and writes them back, telling observers after each
 * write. The scalar readers check the stored type, and where needed the value, and give the key's
 * default when it does not fit; list readers drop unfit items instead. The set methods end in
 * write, which stores first and posts afterwards, and some keys post a second notice for geometry
 * or media. Construction may first copy another utility's values, once and without notices.
 */
#include "core/settings.h"

#include "core/diagnostic_log.h"
#include "platform/number_kind.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tw {

namespace {

bool isNumber(const QVariant& v) { return numberKind(v) != NumberKind::none; }

} // namespace

Settings::Settings(DefaultsStore& store, NotificationCenter& notifications, DefaultsStore* otherUtility)
    : store_(store), notifications_(notifications) {
    // The flag is set even when there is no other utility, so one supplied on a later start is not
    // copied. It is written after the copy, so a copy cut short runs again.
    if (get(key::didMigrateFromQuillfen)) return;
    if (otherUtility) takeOver(*otherUtility);
    store_.setValue(key::didMigrateFromQuillfen.key(), true);
}

void Settings::takeOver(DefaultsStore& other) {
    QStringList keys = allSettingsKeys();
    keys << key::shelfBookmarks.key() << key::clipboardTextHistory.key();
    for (const auto& k : keys) {
        // A value already in this store wins, which also makes a repeated copy harmless to what
        // the user has changed since.
        if (store_.contains(k)) continue;
        const auto theirs = other.value(k);
        if (theirs.isValid()) store_.setValue(k, theirs);
    }
}

bool Settings::boolean(const QString& key, bool fallback) const {
    const auto v = store_.value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // Numbers count as booleans only when exactly 0 or 1; a stored 2 gives the fallback.
    if (!isNumber(v)) return fallback;
    const double d = v.toDouble();
    if (d == 0.0) return false;
    if (d == 1.0) return true;
    return fallback;
}

double Settings::number(const QString& key, double fallback) const {
    const auto v = store_.value(key);
    if (!isNumber(v)) return fallback;
    if (const NumberKind kind = numberKind(v); kind == NumberKind::whole || kind == NumberKind::unsignedWhole) {
        const auto whole = v.toLongLong();
        const double d = static_cast<double>(whole);
        // A whole number is accepted only if it survives the trip to double and back:
        // 9007199254740992 does, but 9007199254740993 comes back one lower and gives the fallback.
        return static_cast<qint64>(d) == whole ? d : fallback;
    }
    return v.toDouble();
}

double Settings::get(const DoubleKey& k) const {
    const double stored = number(k.key(), k.fallback);
    // NaN is tested first because std::clamp would return it unchanged; infinities are cut to the
    // key's bounds.
    return std::isnan(stored) ? k.fallback : std::clamp(stored, k.lowest, k.highest);
}

qint64 Settings::integer(const QString& key, qint64 fallback) const {
    const auto v = store_.value(key);
    if (!isNumber(v)) return fallback;
    if (const NumberKind kind = numberKind(v); kind == NumberKind::whole || kind == NumberKind::boolean)
        return v.toLongLong();
    const double d = v.toDouble();
    // A fraction is not rounded: 3.0 reads as 3, while 3.5 gives the fallback.
    if (!std::isfinite(d) || std::trunc(d) != d) return fallback;
    // The bound lies just under the 64-bit limit of about 9.22e18, so the cast below cannot
    // overflow.
    if (d < -9.2e18 || d > 9.2e18) return fallback;
    return static_cast<qint64>(d);
}

QString Settings::string(const QString& key, const QString& fallback) const {
    const auto v = store_.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

QColor Settings::color(const QString& key, const QColor& fallback) const {
    return decodeColor(store_.value(key)).value_or(fallback);
}

std::optional<QStringList> Settings::stringList(const QString& key) const {
    const QVariant v = store_.value(key);
    // A string list holds only texts, so it needs no check item by item.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList texts;
    QStringList dropped;
    const QVariantList items = v.toList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].typeId() == QMetaType::QString) texts.append(items[i].toString());
        else dropped.append(QString::number(i + 1));
    }
    const QString report =
        dropped.isEmpty() ? QString()
                          : QStringLiteral("%1: left out item %2 of %3, which is not a text; the other items are kept")
                                .arg(key, dropped.join(QStringLiteral(", ")), QString::number(items.size()));
    // An unknown key reads as an empty report, so a sound list neither adds an entry nor logs. A
    // mended list overwrites its old report with an empty one, so the same damage is logged again
    // if it returns.
    if (listReports_.value(key) != report) {
        listReports_.insert(key, report);
        if (!report.isEmpty()) DiagnosticLog::write(QStringLiteral("settings"), report);
    }
    return texts;
}

std::vector<NotchWidget> Settings::widgetList(const QString& key, std::initializer_list<NotchWidget> fallback) const {
    const auto texts = stringList(key);
    // The fallback applies only when no list is stored. A stored empty list stays empty, and so
    // does one whose texts all name no known widget.
    if (!texts) return fallback;
    std::vector<NotchWidget> widgets;
    for (const auto& text : *texts)
        if (auto widget = optionFromRaw<NotchWidget>(text)) widgets.push_back(*widget);
    return widgets;
}

QStringList Settings::get(const StringListKey& k) const {
    if (auto list = stringList(k.key())) return *list;
    // The blocklist is the one text list with a default of its own; a list the user has emptied is
    // stored as empty and does not bring the hosts back.
    if (k.key() == key::focusBlocklist.key()) return defaultBlocklist();
    return {};
}

QByteArray Settings::get(const DataKey& k) const {
    const auto v = store_.value(k.key());
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QByteArrayList Settings::get(const DataListKey& k) const {
    const auto v = store_.value(k.key());
    QByteArrayList items;
    // An absent value and one of another kind both give an empty list; inside a list, items that
    // are not bytes are left out without a log entry.
    if (v.typeId() != QMetaType::QVariantList) return items;
    for (const auto& item : v.toList())
        if (item.typeId() == QMetaType::QByteArray) items.append(item.toByteArray());
    return items;
}

void Settings::set(const WidgetListKey& k, const std::vector<NotchWidget>& widgets) {
    QStringList texts;
    for (auto widget : widgets) texts.append(rawValue(widget));
    setValue(k.key(), texts, k.notice);
}

void Settings::write(const QString& key, const QVariant& value) {
    store_.setValue(key, value);
    // Observers hear of a change only once it is stored, so a re-read sees it.
    notifications_.post(notice::settingsChanged, key);
}

void Settings::setValue(const QString& key, const QVariant& value, Notice extra) {
    write(key, value);
    // The extra notice comes after the general one, when the value is already stored.
    if (extra == Notice::geometry) notifications_.post(notice::notchGeometryChanged);
    if (extra == Notice::media) notifications_.post(notice::mediaControllerChanged);
}

QByteArray Settings::encodeColor(const QColor& color) {
    // Empty bytes mark an invalid colour; writeColor turns them into an invalid value, which
    // removes the key so that reads give the default.
    if (!color.isValid()) return {};
    const QColor rgb = color.toRgb();
    return QStringLiteral("#%1%2%3%4")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .arg(rgb.alpha(), 2, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

// Demands all eight digits, unlike the theme texts, where alpha may be missing. "#0A84FFCC" is
// parsed as one number and split by shifts into red 10, green 132, blue 255 and alpha 204.
std::optional<QColor> Settings::decodeColor(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QByteArray) return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{8})$"));
    const auto match = pattern.match(QString::fromLatin1(stored.toByteArray()));
    if (!match.hasMatch()) return std::nullopt;
    const uint value = match.captured(1).toUInt(nullptr, 16);
    return QColor(int((value >> 24) & 0xff), int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

void Settings::writeColor(const QString& key, const QColor& color) {
    const auto data = encodeColor(color);
    write(key, data.isEmpty() ? QVariant() : QVariant(data));
}

void Settings::resetAll() {
    // The keys are removed before the notices go out, so observers re-read defaults. The general
    // notice names no key here, because the change is not limited to one setting.
    store_.removeKeys(allSettingsKeys());
    notifications_.post(notice::settingsChanged);
    notifications_.post(notice::notchGeometryChanged);
}

QColor Settings::colorDefault(ColorDefault which) {
    // Worked out on each read, so a default tied to the system accent follows the palette.
    return which == ColorDefault::systemAccent ? systemAccentColor() : accentPresetColor(AccentPreset::blue);
}

QColor Settings::effectiveAccentColor() const {
    return get(key::useCustomAccentColor) ? get(key::customAccentColor) : systemAccentColor();
}

QColor Settings::resolvedBorderColor(const QColor& albumArt) const {
    switch (get(key::notchBorderColorSource)) {
    case BorderColorSource::white: return Qt::white;
    case BorderColorSource::accent: return effectiveAccentColor();
    // The caller's colour is returned just as given, with no check that it is valid.
    case BorderColorSource::albumArt: return albumArt;
    }
    return Qt::white;
}

const QStringList& Settings::defaultBlocklist() {
    static const QStringList hosts = {
        "youtube.com", "x.com", "twitter.com", "instagram.com", "facebook.com",
        "reddit.com", "tiktok.com", "twitch.tv", "netflix.com",
    };
    return hosts;
}

} // namespace tw
