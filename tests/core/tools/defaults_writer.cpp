// Writes keys "<prefix>0" … "<prefix>N-1" to a defaults file, one write each.
#include "platform/json_defaults_store.h"

#include <QCoreApplication>
#include <QString>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    tw::JsonDefaultsStore store(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    for (int i = 0; i < count; ++i) store.setValue(prefix + QString::number(i), i);
    return 0;
}
