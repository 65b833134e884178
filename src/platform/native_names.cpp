#include "platform/native_names.h"

#include <QStringDecoder>

namespace tw::nativeNames {
namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isEscapeUnit(QChar c) { return c.unicode() >= escapeBase + 0x80 && c.unicode() <= escapeBase + 0xFF; }

// An escaped byte: a lone low surrogate of the range, not the second half of
// a pair (a character beyond U+FFFF).
bool isEscapeAt(const QString& text, qsizetype at) {
    return isEscapeUnit(text[at]) && (at == 0 || !text[at - 1].isHighSurrogate());
}

bool isContinuation(uchar b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at`, else 0.
int sequenceLength(const QByteArray& bytes, qsizetype at) {
    const auto b = [&](qsizetype i) { return uchar(bytes[i]); };
    const uchar lead = b(at);
    if (lead < 0x80) return 1;
    int length = 0;
    uchar low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;       // no overlong forms
        else if (lead == 0xED) high = 0x9F; // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        else if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    if (b(at + 1) < low || b(at + 1) > high) return 0;
    for (int i = 2; i < length; ++i)
        if (!isContinuation(b(at + i))) return 0;
    return length;
}

} // namespace

QString decode(const QByteArray& bytes) {
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = strict.decode(bytes);
    if (!strict.hasError()) return text;
    text.clear();
    qsizetype run = 0; // start of the UTF-8 not yet appended
    for (qsizetype at = 0; at < bytes.size();) {
        if (const int length = sequenceLength(bytes, at)) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + run, at - run);
        text += QChar(char16_t(escapeBase + uchar(bytes[at])));
        run = ++at;
    }
    text += QString::fromUtf8(bytes.constData() + run, bytes.size() - run);
    return text;
}

QByteArray encode(const QString& path) {
    if (!hasEscapes(path)) return path.toUtf8();
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (!isEscapeAt(path, at)) continue;
        bytes += QStringView(path).mid(run, at - run).toUtf8();
        bytes += char(path[at].unicode() - escapeBase);
        run = at + 1;
    }
    bytes += QStringView(path).mid(run).toUtf8();
    return bytes;
}

bool hasEscapes(const QString& path) {
    for (qsizetype at = 0; at < path.size(); ++at)
        if (isEscapeAt(path, at)) return true;
    return false;
}

QString displayed(const QString& path) {
    QString shown = path;
    for (qsizetype at = 0; at < shown.size(); ++at)
        if (isEscapeAt(path, at)) shown[at] = QChar::ReplacementCharacter;
    return shown;
}

QUrl fileUrl(const QString& path) {
    if (!hasEscapes(path)) return QUrl::fromLocalFile(path);
    return QUrl::fromEncoded("file://" + encode(path).toPercentEncoding("/"), QUrl::StrictMode);
}

QString localPath(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    // Qt decodes every byte that is not UTF-8 as U+FFFD; then go by the bytes.
    if (!path.contains(QChar::ReplacementCharacter)) return path;
    return decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

} // namespace tw::nativeNames
