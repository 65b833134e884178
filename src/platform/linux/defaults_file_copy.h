#pragma once

#include "platform/linux/settings_file_reader.h"
#include "platform/stored_text.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

// The settings file as the store last read or wrote it: its object, the
// values it keeps as the file holds them, its large lists of texts left as
// the file's bytes, and the stamp the file had then.
class DefaultsFileCopy {
public:
    struct Stamp {
        bool exists = false;
        // The file (or its folder) is there but cannot be looked at.
        bool unreadable = false;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        // A change of mode alone moves only this one.
        qint64 ctimeNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    enum class Read { ok, broken, unreadable };
    // Values as the file holds them, by key.
    using KeptValues = QHash<QString, QByteArray>;
    // One read of the file.
    struct Loaded {
        Read status = Read::ok;
        QJsonObject object;
        // Why it is broken or unreadable.
        QString error;
        KeptValues kept;
        StoredLists lists;
        // What the log says of the values it could not read as they stand.
        QStringList notices;
    };

    static Stamp stampOf(const QString& path);
    // Reads in place, into pages made in one go; a pipe put in the file's
    // place never blocks it.
    static Loaded read(const QString& path);

    // Takes a read that is ok; true when its notices are new.
    bool take(const Loaded& loaded, const Stamp& stamp);
    // Holds nothing, as for a file that cannot be read.
    void forget();
    // Takes what a write put on disk.
    void wrote(QJsonObject object, KeptValues kept, StoredLists lists, const Stamp& stamp);
    void stamp(const Stamp& stamp) { stamp_ = stamp; }

    const std::optional<Stamp>& stamp() const { return stamp_; }
    bool isEmpty() const { return object_.isEmpty() && lists_.isEmpty() && kept_.isEmpty(); }
    bool holdsSettings() const { return !object_.isEmpty() || !lists_.isEmpty(); }
    const QJsonObject& object() const { return object_; }
    const KeptValues& kept() const { return kept_; }
    const StoredLists& lists() const { return lists_; }
    // The value, a stored list's decoded (once); undefined when there is none.
    QJsonValue value(const QString& key);
    // A stored list's texts as the file holds them; none where it is no such list.
    const StoredList* list(const QString& key) const;

private:
    QJsonObject object_;
    KeptValues kept_;
    // Not in `object_`.
    StoredLists lists_;
    // Those of them read as values.
    QHash<QString, QJsonValue> listValues_;
    QStringList notices_;
    std::optional<Stamp> stamp_;
};

} // namespace tw
