// What the settings store makes of each file named: one JSON line each, for
// run.sh to set beside Python's strict reader. The file is read as a start
// reads it (ahead, on a thread of its own) and, where it is read, written
// once with one key more and read again: every value it held must go back
// as it stood. A file no reader takes is set aside, as at a start.
#include "platform/linux/json_defaults_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <thread>

using namespace tw;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString digest(const QStringList& texts) {
    return QString::fromLatin1(
        QCryptographicHash::hash(texts.join(QChar(0)).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// "string"/"texts" with a digest of the text(s), or the kind of value.
QJsonArray kindOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return {"string", digest({value.toString()})};
    case QJsonValue::Array: {
        QStringList texts;
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isString()) return {"array"};
            texts.append(item.toString());
        }
        return {"texts", digest(texts)};
    }
    case QJsonValue::Object: return {"object"};
    case QJsonValue::Double: return {"number"};
    case QJsonValue::Bool: return {"bool"};
    default: return {"null"};
    }
}

QJsonArray strings(const QStringList& list) { return QJsonArray::fromStringList(list); }

QJsonObject verdict(const QString& path) {
    QJsonObject out{{"file", QFileInfo(path).fileName()}};
    // The reader's own view, on a thread with a thread's stack, as the read-ahead's.
    const QByteArray bytes = contents(path);
    SettingsFileRead read;
    QElapsedTimer timer;
    timer.start();
    std::thread([&] { read = readSettingsFile(bytes); }).join();
    out["readMs"] = double(timer.elapsed());
    QStringList reports;
    {
        JsonDefaultsStore store(path, nullptr, [&](const QString& m) { reports.append(m); },
                                std::make_unique<JsonDefaultsStore::ReadAhead>(path));
        store.value("gameHighScore");
        const bool setAside = !QFile::exists(path);
        out["verdict"] = setAside ? "set aside" : read.file ? "read" : "not set aside";
        if (read.file && !setAside) {
            store.setValue("settingsVerdictWritten", true);
            out["written"] = store.flush();
        }
    }
    out["reports"] = strings(reports);
    if (!read.file) {
        out["error"] = read.error;
        return out;
    }
    const SettingsFile& file = *read.file;
    QJsonObject keys;
    for (auto it = file.object.begin(); it != file.object.end(); ++it) keys[it.key()] = kindOf(it.value());
    for (auto it = file.lists.cbegin(); it != file.lists.cend(); ++it) {
        QStringList texts;
        for (const StoredText& text : it->texts) texts.append(text.toString());
        keys[it.key()] = QJsonArray{"texts", digest(texts)};
    }
    for (const QString& key : file.unreadable.keys()) keys[key] = QJsonArray{"unreadable"};
    out["keys"] = keys;
    out["notUtf8"] = strings(file.notUtf8);
    out["halfPairs"] = strings(file.halfPairs);
    out["unreadableItems"] = strings(file.unreadableItems.keys());
    // Written back: every value as it stood, and the new key beside them.
    const SettingsFileRead again = readSettingsFile(contents(path));
    bool kept = again.file && again.file->object.value("settingsVerdictWritten").toBool();
    for (auto it = file.kept.cbegin(); kept && it != file.kept.cend(); ++it)
        kept = again.file->kept.value(it.key()) == it.value();
    for (auto it = file.lists.cbegin(); kept && it != file.lists.cend(); ++it)
        kept = again.file->lists.contains(it.key()) && again.file->lists[it.key()].bytes() == it->bytes();
    out["keptAsItStood"] = kept;
    out["sizeAfter"] = double(QFileInfo(path).size());
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray line = QJsonDocument(verdict(QFile::decodeName(argv[i]))).toJson(QJsonDocument::Compact);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
