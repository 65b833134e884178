#pragma once

#include "platform/status_item.h"

#include <QString>

namespace tw {

// The tray item's image of a glyph symbol: our own symbolic icon, which a
// tray host looks up by name in `folder` and recolours to suit its panel,
// the same file under a name without "-symbolic" (the glyph's, "tarnwick-
// notch"), and pixmaps drawn from the symbol for hosts that take pixmaps
// only; all are mid grey, seen on dark and light panels where nothing
// recolours them. The icon files are written into `folder` when they are
// missing or out of date.
// Where the icons are written: the app's cache folder.
QString trayIconFolder();
StatusImage trayImage(const QString& symbol, const QString& folder = trayIconFolder());

// The file of our own symbolic icon for a symbol, "" when there is none.
QString trayIconFile(const QString& symbol);

} // namespace tw
