#pragma once

#include "core/settings_keys.h"
#include "platform/defaults_store.h"
#include "platform/notification_center.h"

#include <QByteArrayList>
#include <QHash>
#include <algorithm>

namespace tw {

// The settings of the whole system over the defaults store. Nothing is cached
// and no default is registered: an absent key, or one holding a value of
// another kind, reads as the key's default. Every write and reset is told
// through the notification centre as "tarnwick.settingsChanged", once stored,
// so views and services re-read.
class Settings {
public:
    // `otherUtility` is the other notch utility's defaults, taken over once;
    // none where that utility cannot exist.
    Settings(DefaultsStore& store, NotificationCenter& notifications, DefaultsStore* otherUtility = nullptr);

    DefaultsStore& store() const { return store_; }
    NotificationCenter& notifications() const { return notifications_; }

    // Typed properties.
    bool get(const BoolKey& k) const { return boolean(k.key(), k.fallback); }
    double get(const DoubleKey& k) const;
    qint64 get(const IntKey& k) const { return std::clamp(integer(k.key(), k.fallback), k.lowest, k.highest); }
    QString get(const StringKey& k) const { return string(k.key(), QString::fromUtf8(k.fallback)); }
    template <typename E> E get(const OptionKey<E>& k) const { return option<E>(k.key(), k.fallback); }
    std::vector<NotchWidget> get(const WidgetListKey& k) const { return widgetList(k.key(), k.fallback); }
    QStringList get(const StringListKey& k) const;
    QColor get(const ColorKey& k) const { return color(k.key(), colorDefault(k.fallback)); }
    QByteArray get(const DataKey& k) const;
    QByteArrayList get(const DataListKey& k) const;

    void set(const BoolKey& k, bool v) { setValue(k.key(), v, k.notice); }
    void set(const DoubleKey& k, double v) { setValue(k.key(), v, k.notice); }
    void set(const IntKey& k, qint64 v) { setValue(k.key(), v, k.notice); }
    void set(const StringKey& k, const QString& v) { setValue(k.key(), v, k.notice); }
    template <typename E> void set(const OptionKey<E>& k, E v) { setValue(k.key(), rawValue(v), k.notice); }
    void set(const WidgetListKey& k, const std::vector<NotchWidget>& widgets);
    void set(const StringListKey& k, const QStringList& v) { write(k.key(), v); }
    void set(const ColorKey& k, const QColor& v) { writeColor(k.key(), v); }
    void set(const DataKey& k, const QByteArray& v) { write(k.key(), v); }

    // Stores (or, with an invalid value, removes) and then notifies.
    void write(const QString& key, const QVariant& value);
    // Colours are stored as the text "#RRGGBBAA" in a data value.
    void writeColor(const QString& key, const QColor& color);
    void resetAll();

    QColor effectiveAccentColor() const;
    QColor resolvedBorderColor(const QColor& albumArt) const;
    static const QStringList& defaultBlocklist();

    static QByteArray encodeColor(const QColor& color);
    static std::optional<QColor> decodeColor(const QVariant& stored);

private:
    // Readers: the stored value when it converts without loss, else `fallback`.
    bool boolean(const QString& key, bool fallback) const;
    double number(const QString& key, double fallback) const;
    qint64 integer(const QString& key, qint64 fallback) const;
    QString string(const QString& key, const QString& fallback) const;
    template <typename E> E option(const QString& key, E fallback) const {
        const auto stored = store_.value(key);
        if (stored.typeId() != QMetaType::QString) return fallback;
        return optionFromRaw<E>(stored.toString()).value_or(fallback);
    }
    QColor color(const QString& key, const QColor& fallback) const;
    std::vector<NotchWidget> widgetList(const QString& key, std::initializer_list<NotchWidget> fallback) const;
    // The texts of a stored list, item by item: an item that is not a text
    // is left out (and logged), the others kept. None when no list is stored.
    std::optional<QStringList> stringList(const QString& key) const;

    void setValue(const QString& key, const QVariant& value, Notice notice);
    void takeOver(DefaultsStore& other);
    static QColor colorDefault(ColorDefault which);

    DefaultsStore& store_;
    NotificationCenter& notifications_;
    // What was last logged of each list with unreadable items: every read
    // sees them again, the log needs them once.
    mutable QHash<QString, QString> listReports_;
};

} // namespace tw
