#pragma once

#include "support/temp_home.h"

#include <QByteArray>
#include <QString>

namespace tw::test {

void writeFile(const QString& path, const QByteArray& bytes);

// Compiles `schemas` into a folder of `home` for GLib to find, with the
// keyfile backend keeping the values (`keyfile`'s text) in the home. GLib
// settles both on first use, once per process: called before any GIO call.
void useSchemas(const TempHome& home, const QByteArray& schemas, const QByteArray& keyfile);

} // namespace tw::test
