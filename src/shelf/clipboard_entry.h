#pragma once

#include "platform/clipboard.h"
#include "platform/main_queue.h"
#include "shelf/clipboard_text.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

namespace tw {

// What one copy held: a text, an image or a list of files.
class ClipboardPayload {
public:
    enum class Kind { text, image, files };

    static ClipboardPayload fromText(const QString& text) { return ClipboardPayload(ClipboardText(text)); }
    static ClipboardPayload fromText(ClipboardText text) { return ClipboardPayload(std::move(text)); }
    static ClipboardPayload fromImage(ClipboardImage image) { return ClipboardPayload(std::move(image)); }
    // Encoded as PNG; an image that cannot be encoded stays empty.
    static ClipboardPayload fromImage(const QImage& image);
    static ClipboardPayload fromFiles(QList<QUrl> files) { return ClipboardPayload(std::move(files)); }

    Kind kind() const { return Kind(value_.index()); }
    const ClipboardText* text() const { return std::get_if<ClipboardText>(&value_); }
    ClipboardText* text() { return std::get_if<ClipboardText>(&value_); }
    const ClipboardImage* image() const { return std::get_if<ClipboardImage>(&value_); }
    const QList<QUrl>* files() const { return std::get_if<QList<QUrl>>(&value_); }

    // Texts and file lists by value, images by the digest of their bytes.
    friend bool operator==(const ClipboardPayload& a, const ClipboardPayload& b);

private:
    using Value = std::variant<ClipboardText, ClipboardImage, QList<QUrl>>;
    explicit ClipboardPayload(Value value) : value_(std::move(value)) {}
    Value value_;
};

struct ClipboardEntry {
    // The date of entries restored at start-up: before anything recorded.
    static constexpr Seconds distantPast = -62135596800.0;

    QUuid id;
    ClipboardPayload payload;
    Seconds copiedAt = 0;
    std::optional<QString> sourceApp;
    bool isPinned = false;
    // A file manager's cut: its files leave their folder once pasted.
    bool isCut = false;
    // A cut whose files are no longer where it names them.
    bool filesMoved = false;

    // One line: the trimmed text with line feeds as blanks, "Image", the one
    // file's name or "<n> files" ("… (moved)" once moved). Reads a text
    // whole: a caption shows the text's head instead.
    QString preview() const;
};

} // namespace tw
