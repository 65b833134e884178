#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

// Which file a name stood for: its device and inode. Unknown when 0.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool isKnown() const { return inode != 0; }
    bool operator==(const FileIdentity&) const = default;
};

struct FileResult {
    bool ok = false;
    // The system's description of what went wrong; empty on success.
    QString error;
    // The failure was that the target already exists.
    bool exists = false;
    // Entries of a copied folder left out because they are neither files,
    // folders nor links (pipes, sockets, devices): "<path> (<kind>)".
    QStringList skipped;
    // The file a successful create made.
    FileIdentity made;
};

// What is at a path, links followed.
enum class FileKind {
    missing,
    regular,
    folder,
    pipe,
    device,
    socket,
    // A file of a file system the kernel makes up (/proc, /sys): its size
    // and contents are not those of a stored file.
    kernel,
};

// The few file-system operations the shelf and the folder watchers need, so
// tests can make them fail. Nothing here opens a file to read it.
class FileOps {
public:
    virtual ~FileOps() = default;
    // Paths are kept as the file system gives them (platform/native_names.h).
    // A file, folder or other object is at `path` (links followed).
    virtual bool exists(const QString& path) const = 0;
    // A symbolic link is at `path`, wherever it leads.
    virtual bool isLink(const QString& path) const = 0;
    virtual FileKind kind(const QString& path) const = 0;
    // A regular file's size in bytes; 0 for folders and what cannot be read.
    virtual qint64 size(const QString& path) const = 0;
    // Every name in the folder, hidden ones too; none when it cannot be listed.
    virtual std::optional<QStringList> entries(const QString& folder) const = 0;
    // Birth time where the file system keeps one, else the status change
    // time; seconds since the epoch, links followed.
    virtual std::optional<double> creationTime(const QString& path) const = 0;
    // Creates the folder and its missing parents, new ones private to the user.
    virtual bool makeFolder(const QString& path) = 0;
    // Writes a new private file; never replaces an existing one.
    virtual FileResult createExclusive(const QString& path, const QByteArray& data) = 0;
    // The identity of what is at `path` itself (a link is not followed).
    virtual FileIdentity identity(const QString& path) const = 0;
    // Neither ever replaces an existing target. Only regular files, folders
    // and links are taken; anything else fails (inside a folder: skipped),
    // and nothing is opened in a way that could block.
    virtual FileResult move(const QString& from, const QString& to) = 0;
    virtual FileResult copy(const QString& from, const QString& to) = 0;
    // Gives a regular file (not a link) the mode a new file gets: 0666 less
    // the umask.
    virtual bool giveNewFileMode(const QString& path) = 0;
    // Deletes `path` only when it is a regular file (not a link or folder)
    // that is still the file `expected` names.
    virtual bool removeRegularFile(const QString& path, const FileIdentity& expected) = 0;
};

} // namespace tw
