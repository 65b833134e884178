#pragma once

#include "platform/main_queue.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tw {

// The longest file name the usual Linux file systems take, in UTF-8 bytes.
constexpr int maximumFileNameBytes = 255;

// A name that stays one entry of its folder: "/" and NUL become "-", and a
// name too long loses the end of its stem (the extension is kept). None for
// an empty name, "." or "..".
std::optional<QString> sanitizedFileName(const QString& name);

// The first of name, "stem 1.ext", "stem 2.ext", … that `taken` refuses, all
// built from the sanitised name and kept within the length limit.
QString freeFileName(const QString& name, const std::function<bool(const QString&)>& taken);

// The text after the last dot of a name when it is letters and digits ("" for
// none, a hidden file's dot, or what is no extension, as in "v1.2 draft").
QString fileExtension(const QString& name);

// The last non-empty component of a path or a URL's path: "Photos" for
// "/home/u/Photos/" too. Empty only for the root or an empty path.
QString lastPathComponent(const QString& path);
QString lastPathComponent(const QUrl& url);

// "yyyy-MM-dd HH.mm.ss" in the local time zone.
QString timestampText(Seconds unixSeconds);

// A web-location file: an XML property list {URL: address}.
QByteArray weblocData(const QUrl& link);

} // namespace tw
