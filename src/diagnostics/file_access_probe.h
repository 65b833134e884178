#pragma once

#include <QString>
#include <QStringList>

namespace tw {

class Bookmarks;
class ShelfManager;

// What this process may do with one file, as plain lines: whether it is
// there and readable, its size and type, the first bytes, whether the shelf
// can keep a record of it and take it. The shelf is left as it was.
namespace FileAccessProbe {

inline const QString heading = QStringLiteral("=== file access check ===");

// Each line is one line: a line feed in the path is printed escaped.
QStringList run(const QString& path, ShelfManager& shelf, const Bookmarks& bookmarks);

} // namespace FileAccessProbe
} // namespace tw
