/*
 * Implements the FileOps interface, with paths passed as QString and no state kept between calls.
 * Queries are const, and entries() and creationTime() can return no value at all.
 * removeRegularFile() takes the FileIdentity to expect, the type identity() returns, so a caller
 * obtains it before asking for removal.
 */
#pragma once

#include "platform/file_ops.h"

namespace tw {

class LocalFileOps : public FileOps {
public:
    bool exists(const QString& path) const override;
    bool isLink(const QString& path) const override;
    FileKind kind(const QString& path) const override;
    qint64 size(const QString& path) const override;
    std::optional<QStringList> entries(const QString& folder) const override;
    std::optional<double> creationTime(const QString& path) const override;
    bool makeFolder(const QString& path) override;
    FileResult createExclusive(const QString& path, const QByteArray& data) override;
    FileIdentity identity(const QString& path) const override;
    FileResult move(const QString& from, const QString& to) override;
    FileResult copy(const QString& from, const QString& to) override;
    bool giveNewFileMode(const QString& path) override;
    bool removeRegularFile(const QString& path, const FileIdentity& expected) override;
};

} // namespace tw
