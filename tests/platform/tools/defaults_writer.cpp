// Writes keys "<prefix>0" … "<prefix>N-1" to a defaults file, one write each;
// with "--hold-lock" instead, takes the file's lock, says "locked" and waits
// to be killed, as a process that dies while writing leaves it.
#include "platform/linux/json_defaults_store.h"
#include "platform/linux/owner_lock_file.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[2]) == "--hold-lock") {
        tw::OwnerLockFile lock(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".lock"));
        if (!lock.lock()) return 1;
        std::puts("locked");
        std::fflush(stdout);
        for (;;) ::pause();
    }
    if (argc != 4) return 2;
    tw::JsonDefaultsStore store(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    for (int i = 0; i < count; ++i) store.setValue(prefix + QString::number(i), i);
    return 0;
}
