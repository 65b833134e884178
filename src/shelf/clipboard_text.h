#pragma once

#include <QJsonValue>
#include <QString>

#include <memory>

namespace tw {

// One text of the clipboard history, held once as the defaults store holds
// it (a restored text shares the store's parsed copy, one byte a character
// for plain ASCII) and turned into a QString only when it is used whole.
// Main thread only: the head is worked out on first use and kept.
class ClipboardText {
public:
    // What a caption can show of a text: its first UTF-16 units.
    static constexpr qsizetype headLength = 1024;

    ClipboardText() : ClipboardText(QString()) {}
    explicit ClipboardText(const QString& text);
    // A text as the store gave it; anything but a JSON string reads as empty.
    static ClipboardText fromStored(QJsonValue stored);

    QString toString() const;
    // The first `headLength` units, as they are (untrimmed).
    const QString& head() const;
    // In UTF-16 units.
    qsizetype size() const;
    bool isBlank() const;
    // The value to put into the store.
    const QJsonValue& stored() const { return d_->stored; }
    // Lets go of this text's own copy for the store's equal one.
    void share(QJsonValue same) { d_->stored = std::move(same); }

    friend bool operator==(const ClipboardText& a, const ClipboardText& b);

private:
    struct Data {
        QJsonValue stored;
        mutable bool measured = false;
        mutable QString head;
        mutable qsizetype size = 0;
        mutable bool blank = true;
    };
    explicit ClipboardText(std::shared_ptr<Data> d) : d_(std::move(d)) {}
    void measure() const;

    std::shared_ptr<Data> d_;
};

} // namespace tw
