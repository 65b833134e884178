#pragma once

#include <QLockFile>
#include <QString>

namespace tw {

// A QLockFile that only its owner can read. Qt makes the file 0666 less the
// umask; one that a killed process leaves behind holds its pid and host, so
// it gets the mode of the file it guards instead.
class OwnerLockFile {
public:
    explicit OwnerLockFile(const QString& path);
    // Waits as long as another live process holds it.
    bool lock();
    bool tryLock(int milliseconds);
    // Why it could not be taken, as a reason a person reads.
    QString failure() const;

private:
    bool took(bool locked);
    QString path_;
    QLockFile file_;
};

} // namespace tw
