#pragma once

#include "platform/linux/stored_json_string.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace tw {

// One text of the clipboard history, held once as the defaults store holds
// it (a restored text shares the file's bytes, or the store's parsed copy,
// one byte a character for plain ASCII) and turned into a QString only when
// it is used whole.
// Main thread only: the head is worked out on first use and kept.
class ClipboardText {
public:
    // What a caption can show of a text: its first UTF-16 units.
    static constexpr qsizetype headLength = 1024;

    ClipboardText() : ClipboardText(QString()) {}
    explicit ClipboardText(const QString& text);
    // A text as the store gave it; anything but a JSON string reads as empty.
    static ClipboardText fromStored(QJsonValue stored);
    static ClipboardText fromStored(StoredJsonString stored);

    QString toString() const;
    // The first `headLength` units, as they are (untrimmed).
    const QString& head() const;
    // In UTF-16 units.
    qsizetype size() const;
    bool isBlank() const;
    // The value to put into the store.
    QVariant stored() const;

    friend bool operator==(const ClipboardText& a, const ClipboardText& b);

private:
    struct Data {
        QJsonValue stored;
        // Instead of `stored`, for a text as the file holds it.
        std::optional<StoredJsonString> raw;
        mutable bool measured = false;
        mutable QString head;
        mutable qsizetype size = 0;
        mutable bool blank = true;
    };
    explicit ClipboardText(std::shared_ptr<Data> d) : d_(std::move(d)) {}
    void measure() const;
    void measureRaw(QByteArrayView utf8) const;

    std::shared_ptr<Data> d_;
};

} // namespace tw
