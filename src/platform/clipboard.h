#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace tw {

// A copied image kept as its owner encoded it, with a small picture to show;
// the full image is decoded only when it is used.
struct ClipboardImage {
    // The thumbnail fits in a square of this many pixels.
    static constexpr int thumbnailPixels = 256;

    QByteArray encoded;
    // Its MIME type, "image/png" and the like.
    QString type;
    // SHA-256 of `encoded`: the same bytes copied again are the same image.
    QByteArray digest;
    // The full image's size in pixels.
    QSize size;
    QImage thumbnail;

    // What the image holds in memory.
    qint64 cost() const { return encoded.size() + thumbnail.sizeInBytes(); }
    QImage decode() const;
    // None when the bytes are no image that can be read.
    static std::optional<ClipboardImage> fromEncoded(QByteArray bytes, QString type);
    // Encoded as PNG.
    static std::optional<ClipboardImage> fromImage(const QImage& image);
};

// What the clipboard's owner offered, copied out in one pass.
struct ClipboardOffer {
    // The change of owner this offer belongs to (see `changeCount`).
    qint64 change = 0;
    QStringList formats;
    // The data of the asked-for formats that the owner offers.
    QHash<QString, QByteArray> data;
    QList<QUrl> urls;
    // A file manager's cut: the files move once pasted.
    bool cut = false;
    std::optional<QString> text;
    // Read only when the offer has no local file and no text beyond blanks:
    // a history takes those first.
    std::optional<ClipboardImage> image;
    // Why the offer could not be read (an owner that did not answer in
    // time, …); everything else is then empty.
    QString failure;
};

// The system clipboard: offers of other applications, read in full away
// from the main thread, and our own writes.
class Clipboard {
public:
    using OfferHandler = std::function<void(const ClipboardOffer&)>;

    virtual ~Clipboard() = default;
    // Goes up with every change of owner the adapter has seen so far.
    virtual qint64 changeCount() const = 0;
    // A copy of ours is offered like another application's; the history
    // putting one of its entries back is not.
    enum class Write { copy, copyBack };

    // From now on `handler` gets, on the main thread, each later offer once
    // it has been read with the data of `dataFormats`: every other
    // application's, and our own copies, but no copy-back. An empty handler
    // stops it.
    virtual void watch(QStringList dataFormats, OfferHandler handler) = 0;
    // Replaces the contents with ours; false when the clipboard could not
    // be taken and still holds what it held.
    virtual bool write(std::unique_ptr<QMimeData> data, Write kind) = 0;

protected:
    // An offer read out of data in this process.
    static ClipboardOffer offerFrom(const QMimeData& data, const QStringList& dataFormats);
};

// The text of a "text/uri-list": one address per line (CRLF or LF),
// comments skipped, the C terminator some file managers end it with too.
QList<QUrl> urlsFromUriList(const QByteArray& list);
// GNOME's and most file managers' "x-special/gnome-copied-files", and
// MATE's own of the same form: a first line "copy" or "cut", then the files
// as in a uri-list.
inline const QString copiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");
inline const QString mateCopiedFilesFormat = QStringLiteral("x-special/mate-copied-files");
struct CopiedFiles {
    QList<QUrl> urls;
    bool cut = false;
};
CopiedFiles copiedFilesFrom(const QByteArray& list);
inline QList<QUrl> urlsFromCopiedFiles(const QByteArray& list) { return copiedFilesFrom(list).urls; }
// The files of data that carries any of the three (the uri-list first).
QList<QUrl> urlsFromFileLists(const QMimeData& data);

// Files handed to another program (a paste, a drop): as every file
// manager family reads them, the uri-list and GNOME's and MATE's lists,
// always as a copy.
std::unique_ptr<QMimeData> copiedFilesData(const QList<QUrl>& urls);
// An image handed back as its stored bytes under their own type; a program
// that asks for PNG instead gets it converted once.
std::unique_ptr<QMimeData> storedImageData(const ClipboardImage& image);

} // namespace tw
