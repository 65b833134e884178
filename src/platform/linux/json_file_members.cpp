/*
 * Cuts a JSON object's text into key and value slices, so that large lists of texts can stay as
 * file bytes while Qt parses just the remainder. `readLeavingLargeValues` walks the members, sets
 * aside those that `storedStringsOf` accepts, joins the others into a smaller object and parses
 * that. Slices are views, so the bytes passed in must outlive them, whereas each large value holds
 * the byte array itself. Any doubt on the way gives no result instead of a partial one.
 */
#include "platform/linux/json_file_members.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace tw {

std::vector<JsonMember> topLevelMembers(const QByteArray& bytes, bool* whole, const JsonTextIndex* index) {
    const char* b = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    if (whole) *whole = false;
    auto skipBlanks = [&] {
        while (i < n && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r')) ++i;
    };
    // An unclosed string moves `i` to the end, so the bounds checks that follow stop the walk.
    auto skipString = [&] {
        const qsizetype end = jsonStringEnd(bytes, i, nullptr, index);
        i = end < 0 ? n : end + 1;
    };
    auto skipValue = [&] {
        if (i < n && b[i] == '"') return skipString();
        if (i < n && (b[i] == '{' || b[i] == '[')) {
            // Both bracket kinds share one count, and strings are jumped over so that brackets
            // inside them do not count: `[{"a":"]"}]` goes 1, 2, 1, 0.
            int depth = 0;
            do {
                if (b[i] == '"') {
                    skipString();
                    // In a do-while this goes to the condition, so `i` is checked again before the
                    // next byte is read.
                    continue;
                }
                if (b[i] == '{' || b[i] == '[') ++depth;
                else if (b[i] == '}' || b[i] == ']') --depth;
                ++i;
            } while (i < n && depth > 0);
            return;
        }
        while (i < n && !std::strchr(",}] \t\r\n", b[i])) ++i;
    };
    auto closed = [&] {
        if (i >= n || b[i] != '}') return;
        ++i;
        skipBlanks();
        if (whole) *whole = i == n;
    };
    std::vector<JsonMember> members;
    skipBlanks();
    if (i >= n || b[i] != '{') return members;
    ++i;
    skipBlanks();
    if (i < n && b[i] == '}') {
        closed();
        return members;
    }
    for (;;) {
        skipBlanks();
        if (i >= n || b[i] != '"') return members;
        const qsizetype keyStart = i;
        skipString();
        const QByteArrayView key(b + keyStart, std::min(i, n) - keyStart);
        skipBlanks();
        if (i >= n || b[i] != ':') return members;
        ++i;
        skipBlanks();
        const qsizetype valueStart = i;
        skipValue();
        members.push_back({key, QByteArrayView(b + valueStart, std::min(i, n) - valueStart)});
        skipBlanks();
        if (i >= n || b[i] != ',') {
            closed();
            return members;
        }
        ++i;
    }
}

QString jsonKeyName(QByteArrayView quoted) {
    return QJsonDocument::fromJson("[" + quoted.toByteArray() + "]").array().at(0).toString();
}

std::optional<std::pair<QJsonObject, LargeJsonValues>> readLeavingLargeValues(const QByteArray& bytes,
                                                                              const JsonTextIndex& index) {
    if (!index.isUtf8()) return std::nullopt;
    bool whole = false;
    const std::vector<JsonMember> members = topLevelMembers(bytes, &whole, &index);
    if (!whole) return std::nullopt;
    LargeJsonValues large;
    std::vector<bool> left(members.size());
    for (size_t m = 0; m < members.size(); ++m) {
        const JsonMember& member = members[m];
        if (member.value.size() < largeJsonValueBytes || !member.key.isValidUtf8()) continue;
        // The value is a view into `bytes`, so the pointer difference is its place in the file.
        const qsizetype offset = member.value.data() - bytes.constData();
        if (auto strings = storedStringsOf(bytes, offset, offset + member.value.size(), &index)) {
            const QString key = jsonKeyName(member.key);
            // A key given twice is left to the reader.
            if (large.contains(key)) return std::nullopt;
            large.insert(key, {bytes, offset, member.value.size(), std::move(*strings)});
            left[m] = true;
        }
    }
    if (large.isEmpty()) return std::nullopt;
    QByteArray rest("{");
    for (size_t m = 0; m < members.size(); ++m) {
        if (left[m]) continue;
        // More than the opening brace means a member went before, so a comma is due even when the
        // first members were left out.
        if (rest.size() > 1) rest += ',';
        rest.append(members[m].key).append(':').append(members[m].value);
    }
    rest += '}';
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(rest, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    QJsonObject object = document.object();
    // Names are compared decoded, so a key given once large and once small is found even when its
    // escapes differ.
    for (auto it = large.cbegin(); it != large.cend(); ++it)
        if (object.contains(it.key())) return std::nullopt;
    return std::pair(std::move(object), std::move(large));
}

} // namespace tw
