#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tw {

// File names and paths exactly as the file system holds them. Linux names
// are bytes, and not every name is UTF-8: Qt's own decoding turns such bytes
// into U+FFFD, and the decoded name then names no file. Here what is UTF-8
// is decoded as usual and every other byte becomes U+DC80 + byte (the escape
// Python calls surrogateescape), which no decoded text holds, so
// `encode(decode(bytes)) == bytes` for every name.
namespace nativeNames {

QString decode(const QByteArray& bytes);
QByteArray encode(const QString& path);
// The path holds bytes that are not UTF-8.
bool hasEscapes(const QString& path);
// The name as it can be shown: each escaped byte as U+FFFD.
QString displayed(const QString& path);

// A file URL carrying the path's bytes (percent-encoded), as file managers
// and drop targets expect; QUrl::fromLocalFile for a UTF-8 path.
QUrl fileUrl(const QString& path);
// The local path a file URL names, its bytes kept; empty for any other URL.
QString localPath(const QUrl& url);

} // namespace nativeNames
} // namespace tw
