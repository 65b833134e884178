/*
 * Splits a JSON array of strings into pieces that share the source's bytes, and unescapes a piece
 * only when its text is asked for. storedStringsOf walks the array; at each opening quote
 * jsonStringEnd finds the closing one and notes backslashes. That note later decides whether
 * decoded() can take the bytes as plain UTF-8 or must parse them.
 */
#include "platform/linux/stored_json_string.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace tw {

QString StoredJsonString::decoded() const {
    if (!escaped_) return QString::fromUtf8(raw());
    // Escapes as Qt's reader takes them, the unusual ones included.
    QByteArray one;
    one.reserve(size_ + 4);
    // Qt parses whole documents, so the string goes in as the only item of an array; the four
    // spare bytes are its brackets and quotes.
    one.append("[\"").append(raw()).append("\"]");
    return QJsonDocument::fromJson(one).array().at(0).toString();
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

qsizetype jsonStringEnd(QByteArrayView text, qsizetype open, bool* escaped, const JsonTextIndex* index) {
    const char* b = text.data();
    const qsizetype n = text.size();
    qsizetype i = open + 1;
    if (escaped) *escaped = false;
    // Long runs of plain text go by in memchr's stride.
    for (;;) {
        if (i >= n) return -1;
        qsizetype slash = -1;
        if (index) {
            const qsizetype mark = index->markFrom(i);
            // The index may cover bytes past this text, so a mark at or after n is no closing
            // quote.
            if (mark < 0 || mark >= n) return -1;
            if (b[mark] == '"') return mark;
            slash = mark;
        } else {
            const auto* quote = static_cast<const char*>(std::memchr(b + i, '"', size_t(n - i)));
            if (!quote) return -1;
            const qsizetype end = quote - b;
            // Only a backslash before the nearest quote matters. In "a\"b" the quote at 3 follows
            // the backslash at 2, so the search resumes at 4 and ends at 5.
            const auto* found = static_cast<const char*>(std::memchr(b + i, '\\', size_t(end - i)));
            if (!found) return end;
            slash = found - b;
        }
        if (escaped) *escaped = true;
        i = slash + 1;
        if (i >= n) return -1;
        if (b[i] == 'u') {
            for (int k = 1; k <= 4; ++k)
                if (i + k >= n || !isHex(b[i + k])) return -1;
            i += 4;
        }
        ++i;
    }
}

std::optional<std::vector<StoredJsonString>> storedStringsOf(const QByteArray& source, qsizetype from, qsizetype to,
                                                             const JsonTextIndex* index) {
    if (!index && !QByteArrayView(source).sliced(from, to - from).isValidUtf8()) return std::nullopt;
    const char* b = source.constData();
    const qsizetype n = to;
    qsizetype i = from;
    auto skipBlanks = [&] {
        while (i < n && isBlank(b[i])) ++i;
    };
    std::vector<StoredJsonString> strings;
    skipBlanks();
    if (i >= n || b[i] != '[') return std::nullopt;
    ++i;
    skipBlanks();
    if (i < n && b[i] == ']') {
        ++i;
        skipBlanks();
        return i == n ? std::optional(std::move(strings)) : std::nullopt;
    }
    for (;;) {
        if (i >= n || b[i] != '"') return std::nullopt;
        const qsizetype start = i + 1;
        bool escaped = false;
        // The view starts at the source's first byte, not at `from`, so positions stay offsets
        // into `source` and match the index.
        i = jsonStringEnd(QByteArrayView(b, n), i, &escaped, index);
        if (i < 0) return std::nullopt;
        strings.emplace_back(source, start, i - start, escaped);
        ++i;
        skipBlanks();
        if (i < n && b[i] == ',') {
            ++i;
            skipBlanks();
            // The next round demands a quote, so a trailing comma as in ["a",] gives none.
            continue;
        }
        if (i >= n || b[i] != ']') return std::nullopt;
        ++i;
        skipBlanks();
        return i == n ? std::optional(std::move(strings)) : std::nullopt;
    }
}

} // namespace tw
