#pragma once

#include "platform/stored_text.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

namespace tw {

// One text of the clipboard history, held once as the defaults store holds
// it (a restored text of a large history shares the file's bytes) and turned
// into a QString only when it is used whole.
// Main thread only: the head is worked out on first use and kept.
class ClipboardText {
public:
    // What a caption can show of a text: its first UTF-16 units.
    static constexpr qsizetype headLength = 1024;

    ClipboardText() : ClipboardText(QString()) {}
    explicit ClipboardText(const QString& text);
    // A text as the store gave it.
    static ClipboardText fromStored(StoredText stored);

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
        StoredText stored;
        mutable bool measured = false;
        mutable QString head;
        mutable qsizetype size = 0;
        mutable bool blank = true;
    };
    explicit ClipboardText(std::shared_ptr<Data> d) : d_(std::move(d)) {}
    void measure() const;
    // The fewest and most UTF-16 units it may have, known without reading it.
    std::pair<qsizetype, qsizetype> sizeBounds() const;
    void measureRaw(QByteArrayView utf8) const;

    std::shared_ptr<Data> d_;
};

} // namespace tw
