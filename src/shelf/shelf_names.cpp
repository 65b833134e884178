#include "shelf/shelf_names.h"

#include <QDateTime>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>

namespace tw {
namespace {

// The stem shortened on a character boundary until stem + tail fits.
QString fitted(QString stem, const QString& tail) {
    const qsizetype room = maximumFileNameBytes - tail.toUtf8().size();
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    }
    return stem + tail;
}

// What follows a name's last dot is its extension only when it looks like
// one: letters and digits (and "_" or "+"). In "..-..-evil", what a rename to
// "../../evil" gives, the "-evil" after the last dot is not.
bool isExtension(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('+');
    });
}

void splitName(const QString& name, QString& stem, QString& extension) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0 || !isExtension(QStringView(name).mid(dot + 1))) {
        stem = name;
        extension.clear();
    } else {
        stem = name.left(dot);
        extension = name.mid(dot + 1);
    }
}

} // namespace

std::optional<QString> sanitizedFileName(const QString& name) {
    QString clean = name;
    clean.replace(QLatin1Char('/'), QLatin1Char('-'));
    clean.replace(QChar(u'\0'), QLatin1Char('-'));
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String("..")) return std::nullopt;
    QString stem, extension;
    splitName(clean, stem, extension);
    const QString tail = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    // An extension that alone is too long is cut with the rest.
    if (tail.toUtf8().size() >= maximumFileNameBytes) return fitted(clean, {});
    return fitted(stem, tail);
}

QString freeFileName(const QString& name, const std::function<bool(const QString&)>& taken) {
    const QString first = sanitizedFileName(name).value_or(QStringLiteral("Untitled"));
    if (!taken(first)) return first;
    QString stem, extension;
    splitName(first, stem, extension);
    for (int n = 1;; ++n) {
        QString tail = QLatin1Char(' ') + QString::number(n);
        if (!extension.isEmpty()) tail += QLatin1Char('.') + extension;
        const QString candidate = fitted(stem, tail);
        if (!taken(candidate)) return candidate;
    }
}

QString fileExtension(const QString& name) {
    QString stem, extension;
    splitName(name, stem, extension);
    return extension;
}

QString lastPathComponent(const QString& path) {
    // Trailing slashes name no component of their own.
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == QLatin1Char('/')) --end;
    if (end == 0) return {};
    const qsizetype start = path.lastIndexOf(QLatin1Char('/'), end - 1) + 1;
    return path.mid(start, end - start);
}

QString lastPathComponent(const QUrl& url) { return lastPathComponent(url.path()); }

QString timestampText(Seconds unixSeconds) {
    const auto moment = QDateTime::fromMSecsSinceEpoch(qint64(unixSeconds * 1000.0));
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

QByteArray weblocData(const QUrl& link) {
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("dict"));
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("URL"));
    xml.writeTextElement(QStringLiteral("string"), QString::fromUtf8(link.toEncoded()));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

} // namespace tw
