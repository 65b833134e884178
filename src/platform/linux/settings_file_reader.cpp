#include "platform/linux/settings_file_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <variant>

namespace tw {

namespace sj = simdjson::ondemand;
using simdjson::error_code;

static_assert(settingsFilePadding >= qsizetype(simdjson::SIMDJSON_PADDING));

namespace {

constexpr error_code ok = simdjson::SUCCESS;
// What a byte that is not UTF-8 becomes while the file's grammar is read:
// one byte, so nothing moves, and nothing a string's grammar gives a
// meaning to after a backslash or in place of a hex digit.
constexpr char notUtf8Mark = '?';

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view token(sj::value& v) {
    std::string_view t = v.raw_json_token();
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    return t;
}

// Valid JSON, whatever the double it stands for (1e400).
bool isJsonNumber(std::string_view t) {
    static const QRegularExpression number(QStringLiteral(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?$)"));
    return number.match(QLatin1StringView(t.data(), qsizetype(t.size()))).hasMatch();
}

int hexDigits(std::string_view s, size_t at) {
    if (at + 4 > s.size()) return -1;
    int value = 0;
    for (size_t k = at; k < at + 4; ++k) {
        const char c = s[k];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The backslash of the first escape the grammar lacks; none when each one
// is well formed (a string that still does not decode holds half a
// surrogate pair).
const char* badEscape(std::string_view inner) {
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') continue;
        const size_t at = i++;
        if (i >= inner.size()) return inner.data() + at;
        if (inner[i] != '\0' && std::strchr("\"\\/bfnrt", inner[i])) continue;
        if (inner[i] != 'u' || hexDigits(inner, i + 1) < 0) return inner.data() + at;
        i += 4;
    }
    return nullptr;
}

bool isHigh(int unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLow(int unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// A string's bytes between its quotes with each \u escape of half a
// surrogate pair made U+FFFD's, closed by its quote and padded for the
// reader; none when it holds no such escape.
std::optional<std::string> withoutHalfPairs(std::string_view inner) {
    std::string out;
    bool changed = false;
    out.reserve(inner.size() + 1 + simdjson::SIMDJSON_PADDING);
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\' || i + 1 >= inner.size()) {
            out += inner[i];
            continue;
        }
        if (inner[i + 1] != 'u') {
            out.append(inner.substr(i, 2));
            ++i;
            continue;
        }
        const int unit = hexDigits(inner, i + 2);
        const bool paired = isHigh(unit) && inner.substr(i + 6, 2) == "\\u" && isLow(hexDigits(inner, i + 8));
        if (paired) {
            out.append(inner.substr(i, 12));
            i += 11;
        } else if (isHigh(unit) || isLow(unit)) {
            out += "\\ufffd";
            changed = true;
            i += 5;
        } else {
            out += inner[i];
        }
    }
    if (!changed) return std::nullopt;
    out += '"';
    out.append(simdjson::SIMDJSON_PADDING, ' ');
    return out;
}

// The text of a string's bytes between its quotes, which are followed by
// the closing quote and padding, decoded into `out`; U+FFFD in place of
// half a surrogate pair (`halfPair` says so). None where no reader takes it.
std::optional<std::string_view> decodeInto(const sj::parser& parser, std::string_view inner,
                                           std::vector<uint8_t>& out, bool& halfPair) {
    out.resize(std::max(out.size(), inner.size() + simdjson::SIMDJSON_PADDING));
    auto decode = [&](const char* quoted) -> std::optional<std::string_view> {
        uint8_t* end = out.data();
        std::string_view decoded;
        if (parser.unescape(sj::raw_json_string(reinterpret_cast<const uint8_t*>(quoted)), end).get(decoded) != ok)
            return std::nullopt;
        return decoded;
    };
    if (auto decoded = decode(inner.data())) return decoded;
    const std::optional<std::string> mended = withoutHalfPairs(inner);
    if (!mended) return std::nullopt;
    auto decoded = decode(mended->data());
    if (decoded) halfPair = true;
    return decoded;
}

// Marks each byte that is not part of well-formed UTF-8; true if any was.
bool markNotUtf8(QByteArray& bytes, std::vector<qsizetype>& marked) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        const uchar low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
        const uchar high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
        int k = 1;
        while (k < length && i + k < n && b[i + k] >= (k == 1 ? low : 0x80) && b[i + k] <= (k == 1 ? high : 0xbf)) ++k;
        if (length && k == length) {
            i += length;
            continue;
        }
        for (int j = 0; j < k; ++j) marked.push_back(i + j);
        i += k;
    }
    for (const qsizetype at : marked) bytes[at] = notUtf8Mark;
    return !marked.empty();
}

// Where reading stopped, as a person finds it in an editor.
QString failureAt(QByteArrayView bytes, qsizetype offset, error_code error) {
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    const qsizetype lineStart = bytes.first(offset).lastIndexOf('\n') + 1;
    const qsizetype line = bytes.first(offset).count('\n') + 1;
    const qsizetype column = QString::fromUtf8(bytes.sliced(lineStart, offset - lineStart)).size() + 1;
    return QStringLiteral("does not parse at line %1, column %2 (%3)")
        .arg(line)
        .arg(column)
        .arg(QString::fromUtf8(simdjson::error_message(error)));
}

// A string of a list: where its bytes stand in the file.
struct RawString {
    qsizetype offset = 0;
    qsizetype size = 0;
    bool escaped = false;
};

struct Member {
    QString key;
    qsizetype keyStart = 0;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    QJsonValue value;
    // Read as a list of strings alone, value left empty.
    std::optional<std::vector<RawString>> strings;
    // Why it cannot be read, where it cannot; why some of a list's items
    // cannot, where they cannot.
    QString unreadable;
    QString unreadableItems;
    // A \u escape of half a surrogate pair read as U+FFFD.
    bool halfPair = false;
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes), base_(bytes.constData()) {}

    // The members of the top-level object, or why the text is not one.
    std::optional<std::vector<Member>> members(QString& error);
    // The text was refused for bytes that are not UTF-8.
    bool notUtf8() const { return notUtf8_; }
    // The text of a string's bytes between its quotes, decoded into the
    // scratch buffer where it holds escapes.
    std::optional<std::string_view> unescape(std::string_view inner) {
        return decodeInto(parser_, inner, scratch_, halfPair_);
    }
    QString text(const RawString& s) {
        const std::string_view inner(base_ + s.offset, size_t(s.size));
        const auto decoded = s.escaped ? unescape(inner) : inner;
        return decoded ? QString::fromUtf8(decoded->data(), qsizetype(decoded->size())) : QString();
    }

private:
    error_code fail(error_code error, const char* at = nullptr) {
        if (!stopAt_) stopAt_ = at;
        return error;
    }
    // A value of any depth, read without recursion: nesting past
    // `settingsFileDepth` is checked but not read (and costs the value).
    // `depth`: the arrays and objects around it.
    error_code convert(sj::value v, QJsonValue& out, int depth);
    error_code scalar(sj::value& v, sj::json_type type, QJsonValue& out);
    // Decodes a string token; an error where no reader takes it.
    error_code string(std::string_view t, std::string_view& decoded);
    error_code key(simdjson::simdjson_result<sj::field>& field, QString& key);
    error_code member(sj::value v, Member& m);
    void cannotRead(QString why) {
        if (unreadable_.isEmpty()) unreadable_ = std::move(why);
    }
    QString place(const char* at) const;

    const QByteArray& bytes_;
    const char* base_;
    sj::parser parser_;
    std::vector<uint8_t> scratch_;
    const char* stopAt_ = nullptr;
    QString unreadable_;
    bool halfPair_ = false;
    bool notUtf8_ = false;
};

QString Reader::place(const char* at) const {
    const QByteArrayView before(base_, at - base_);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QStringLiteral("line %1, column %2")
        .arg(before.count('\n') + 1)
        .arg(QString::fromUtf8(before.sliced(lineStart)).size() + 1);
}

error_code Reader::string(std::string_view t, std::string_view& decoded) {
    const std::string_view inner = t.substr(1, t.size() - 2);
    if (!std::memchr(inner.data(), '\\', inner.size())) {
        decoded = inner;
        return ok;
    }
    if (const auto text = unescape(inner)) {
        decoded = *text;
        return ok;
    }
    const char* bad = badEscape(inner);
    return fail(simdjson::STRING_ERROR, bad ? bad : t.data());
}

error_code Reader::key(simdjson::simdjson_result<sj::field>& field, QString& key) {
    // Its bytes: a key may hold half a surrogate pair as a text may.
    const char* raw = field.value_unsafe().key().raw();
    size_t size = 0;
    while (raw[size] != '"') size += raw[size] == '\\' ? 2 : 1;
    std::string_view decoded;
    if (const auto e = string(std::string_view(raw - 1, size + 2), decoded)) return e;
    key = QString::fromUtf8(decoded.data(), qsizetype(decoded.size()));
    return ok;
}

error_code Reader::scalar(sj::value& v, sj::json_type type, QJsonValue& out) {
    switch (type) {
    case sj::json_type::string: {
        std::string_view text;
        if (const auto e = string(token(v), text)) return e;
        out = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return ok;
    }
    case sj::json_type::number: {
        const std::string_view t = token(v);
        double number = 0;
        const auto e = v.get_double().get(number);
        if (e == ok) out = number;
        else if (e == simdjson::NUMBER_ERROR && isJsonNumber(t))
            cannotRead(QStringLiteral("%1 is beyond what a number holds").arg(QLatin1StringView(t.data(), qsizetype(t.size()))));
        else return fail(e, t.data());
        return ok;
    }
    case sj::json_type::boolean: {
        const char* at = v.raw_json_token().data();
        bool flag = false;
        if (const auto e = v.get_bool().get(flag)) return fail(e, at);
        out = flag;
        return ok;
    }
    case sj::json_type::null: {
        const char* at = v.raw_json_token().data();
        bool null = false;
        if (const auto e = v.is_null().get(null)) return fail(e, at);
        if (!null) return fail(simdjson::N_ATOM_ERROR, at);
        out = QJsonValue::Null;
        return ok;
    }
    default: return fail(simdjson::TAPE_ERROR, v.raw_json_token().data());
    }
}

error_code Reader::convert(sj::value root, QJsonValue& out, int depth) {
    // The open arrays and objects, innermost last; those past the depth
    // read is walked through, not built.
    struct Level {
        bool isObject = false;
        bool built = true;
        bool started = false;
        sj::array_iterator item, items;
        sj::object_iterator field, fields;
        QJsonArray array;
        QJsonObject object;
        QString key;
    };
    std::vector<Level> levels;
    auto deliver = [&](QJsonValue value) {
        if (levels.empty()) {
            out = std::move(value);
            return;
        }
        Level& into = levels.back();
        if (!into.built) return;
        if (into.isObject) into.object.insert(into.key, std::move(value));
        else into.array.append(std::move(value));
    };
    auto take = [&](sj::value v) -> error_code {
        const char* at = v.raw_json_token().data();
        sj::json_type type;
        if (const auto e = v.type().get(type)) return fail(e, at);
        if (type != sj::json_type::object && type != sj::json_type::array) {
            QJsonValue value;
            if (const auto e = scalar(v, type, value)) return e;
            deliver(std::move(value));
            return ok;
        }
        const bool outerBuilt = levels.empty() || levels.back().built;
        Level level;
        level.isObject = type == sj::json_type::object;
        level.built = outerBuilt && depth + qsizetype(levels.size()) < settingsFileDepth;
        if (outerBuilt && !level.built)
            cannotRead(QStringLiteral("nests deeper than %1 levels at %2").arg(settingsFileDepth).arg(place(at)));
        if (level.isObject) {
            sj::object object;
            if (const auto e = v.get_object().get(object)) return fail(e, at);
            if (const auto e = object.begin().get(level.field)) return fail(e, at);
            if (const auto e = object.end().get(level.fields)) return fail(e, at);
        } else {
            sj::array array;
            if (const auto e = v.get_array().get(array)) return fail(e, at);
            if (const auto e = array.begin().get(level.item)) return fail(e, at);
            if (const auto e = array.end().get(level.items)) return fail(e, at);
        }
        levels.push_back(std::move(level));
        return ok;
    };
    if (const auto e = take(root)) return e;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (std::exchange(level.started, true)) {
            if (level.isObject) ++level.field;
            else ++level.item;
        }
        if (level.isObject ? level.field == level.fields : level.item == level.items) {
            Level done = std::move(levels.back());
            levels.pop_back();
            if (!done.built) deliver(QJsonValue());
            else if (done.isObject) deliver(std::move(done.object));
            else deliver(std::move(done.array));
            continue;
        }
        sj::value v;
        if (level.isObject) {
            auto field = *level.field;
            if (const auto e = field.error()) return fail(e);
            if (const auto e = key(field, level.key)) return e;
            if (const auto e = field.value().get(v)) return fail(e);
        } else if (const auto e = (*level.item).get(v)) {
            return fail(e);
        }
        // May open a level of its own: `level` is not used after it.
        if (const auto e = take(v)) return e;
    }
    return ok;
}

error_code Reader::member(sj::value v, Member& m) {
    unreadable_.clear();
    halfPair_ = false;
    m.valueStart = v.raw_json_token().data() - base_;
    sj::json_type type;
    if (const auto e = v.type().get(type)) return fail(e, base_ + m.valueStart);
    if (type != sj::json_type::array) {
        const auto e = convert(v, m.value, 1);
        m.unreadable = unreadable_;
        m.halfPair = halfPair_;
        return e;
    }
    // A list of strings is taken as bytes first: it may be large, and then
    // its texts are read only when used.
    sj::array array;
    if (const auto e = v.get_array().get(array)) return fail(e);
    std::vector<std::variant<RawString, QJsonValue>> items;
    bool strings = true;
    for (auto element : array) {
        sj::value item;
        if (const auto e = element.get(item)) return fail(e);
        sj::json_type itemType;
        if (const auto e = item.type().get(itemType)) return fail(e, item.raw_json_token().data());
        if (itemType == sj::json_type::string) {
            // Decoded now only to be checked: a file that no reader takes is never taken.
            const std::string_view t = token(item);
            std::string_view text;
            if (const auto e = string(t, text)) return e;
            const bool escaped = text.data() != t.data() + 1;
            items.emplace_back(RawString{t.data() + 1 - base_, qsizetype(t.size()) - 2, escaped});
            continue;
        }
        strings = false;
        // An item that cannot be read costs that item alone: it reads as null.
        const QString outer = std::exchange(unreadable_, {});
        QJsonValue converted;
        if (const auto e = convert(item, converted, 2)) return e;
        if (!unreadable_.isEmpty()) {
            if (m.unreadableItems.isEmpty()) m.unreadableItems = unreadable_;
            converted = QJsonValue::Null;
        }
        unreadable_ = outer;
        items.emplace_back(std::move(converted));
    }
    m.halfPair = halfPair_;
    if (strings) {
        m.strings.emplace();
        for (auto& item : items) m.strings->push_back(std::get<RawString>(item));
        return ok;
    }
    QJsonArray result;
    for (auto& item : items) {
        if (const auto* s = std::get_if<RawString>(&item)) result.append(text(*s));
        else result.append(std::get<QJsonValue>(item));
    }
    m.value = result;
    return ok;
}

std::optional<std::vector<Member>> Reader::members(QString& error) {
    const qsizetype size = bytes_.size();
#if SIMDJSON_DEVELOPMENT_CHECKS
    // Unoptimised, simdjson asserts it never nests past the depth it was
    // given: room for as deep as the bytes can nest.
    if (const auto e = parser_.allocate(size_t(size), std::max<size_t>(simdjson::DEFAULT_MAX_DEPTH, size_t(size) / 2 + 2))) {
        error = failureAt(bytes_, 0, e);
        return std::nullopt;
    }
#endif
    sj::document doc;
    if (const auto e = parser_.iterate(base_, size_t(size), size_t(bytes_.capacity())).get(doc)) {
        // Found before any value is read: where it is is looked for here.
        notUtf8_ = e == simdjson::UTF8_ERROR;
        qsizetype at = size;
        if (e == simdjson::UNESCAPED_CHARS) {
            const auto* control = std::find_if(base_, base_ + size, [](char c) { return uchar(c) < 0x20 && !isBlank(c); });
            at = control - base_;
        }
        error = failureAt(bytes_, at, e);
        return std::nullopt;
    }
    auto where = [&](error_code e) {
        const char* at = stopAt_;
        if (!at && doc.current_location().get(at) != ok) at = base_ + size;
        error = failureAt(bytes_, at - base_, e);
        return std::nullopt;
    };
    sj::json_type type;
    if (const auto e = doc.type().get(type)) return where(fail(e));
    if (type != sj::json_type::object) {
        error = QStringLiteral("is not a JSON object");
        return std::nullopt;
    }
    sj::object object;
    if (const auto e = doc.get_object().get(object)) return where(fail(e));
    std::vector<Member> members;
    for (auto field : object) {
        Member m;
        if (const auto e = field.error()) return where(fail(e));
        m.keyStart = field.value_unsafe().key().raw() - 1 - base_;
        halfPair_ = false;
        if (const auto e = key(field, m.key)) return where(e);
        const bool halfPairInKey = halfPair_;
        if (const auto e = member(field.value(), m)) return where(e);
        m.halfPair = m.halfPair || halfPairInKey;
        members.push_back(std::move(m));
    }
    if (const char* rest = nullptr; doc.current_location().get(rest) == ok)
        return where(fail(simdjson::TRAILING_CONTENT, rest));
    // Each value ends before the blanks and the comma ahead of the next key,
    // the last one before the closing brace.
    qsizetype end = size;
    while (end > 0 && isBlank(base_[end - 1])) --end;
    --end;
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
        qsizetype valueEnd = end;
        while (valueEnd > m->valueStart && isBlank(base_[valueEnd - 1])) --valueEnd;
        m->valueEnd = valueEnd;
        end = m->keyStart;
        while (end > 0 && isBlank(base_[end - 1])) --end;
        --end; // the comma (or the opening brace)
    }
    return members;
}

} // namespace

QByteArray settingsFileBuffer(qsizetype size) {
    QByteArray buffer;
    buffer.reserve(size + settingsFilePadding);
    buffer.resize(size);
    return buffer;
}

namespace {

// `marked`: where the bytes that are not UTF-8 stood in `original`.
SettingsFileRead read(QByteArray bytes, const QByteArray& original, const std::vector<qsizetype>& marked,
                      bool keepLists, bool* notUtf8 = nullptr) {
    if (bytes.capacity() - bytes.size() < settingsFilePadding) bytes.reserve(bytes.size() + settingsFilePadding);
    Reader reader(bytes);
    SettingsFileRead result;
    auto members = reader.members(result.error);
    if (notUtf8) *notUtf8 = reader.notUtf8();
    if (!members) return result;
    SettingsFile file;
    // A key given twice reads as its last value, as with other readers.
    auto forget = [&](const QString& key) {
        file.object.remove(key);
        file.kept.remove(key);
        file.lists.remove(key);
        file.notUtf8.removeAll(key);
        file.halfPairs.removeAll(key);
        file.unreadable.remove(key);
        file.unreadableItems.remove(key);
    };
    for (Member& m : *members) {
        forget(m.key);
        // A copy of its own: a large list's bytes are shared, not copied.
        auto value = [&] { return original.sliced(m.valueStart, m.valueEnd - m.valueStart); };
        const auto bad = std::lower_bound(marked.begin(), marked.end(), m.keyStart);
        if (bad != marked.end() && *bad < m.valueEnd) {
            // Read as its bytes read with U+FFFD in place of those that are not UTF-8.
            const QByteArray alone = '{' + QString::fromUtf8(original.sliced(m.keyStart, m.valueEnd - m.keyStart)).toUtf8() + '}';
            SettingsFileRead one = read(alone, alone, {}, false);
            if (!one.file || one.file->kept.size() != 1) {
                result.error = QStringLiteral("does not parse once its bytes that are not UTF-8 are read as U+FFFD");
                return result;
            }
            SettingsFile& read = *one.file;
            m.key = read.kept.begin().key();
            forget(m.key);
            if (const auto it = read.object.constFind(m.key); it != read.object.constEnd()) file.object.insert(m.key, *it);
            file.kept.insert(m.key, value());
            file.notUtf8.append(m.key);
            file.halfPairs += read.halfPairs;
            file.unreadable.insert(read.unreadable);
            file.unreadableItems.insert(read.unreadableItems);
            continue;
        }
        if (m.halfPair) file.halfPairs.append(m.key);
        if (!m.unreadableItems.isEmpty()) file.unreadableItems.insert(m.key, m.unreadableItems);
        if (!m.unreadable.isEmpty()) {
            file.kept.insert(m.key, value());
            file.unreadable.insert(m.key, m.unreadable);
            continue;
        }
        if (m.strings && keepLists && m.valueEnd - m.valueStart >= storedListBytes) {
            StoredList list{{}, bytes, m.valueStart, m.valueEnd - m.valueStart};
            list.texts.reserve(m.strings->size());
            for (const RawString& s : *m.strings)
                list.texts.emplace_back(bytes, s.offset, s.size, s.escaped ? unescapedJsonString : nullptr);
            file.lists.insert(m.key, std::move(list));
            continue;
        }
        if (m.strings) {
            QJsonArray texts;
            for (const RawString& s : *m.strings) texts.append(reader.text(s));
            m.value = texts;
        }
        file.object.insert(m.key, m.value);
        // As the file has it, however a writer would write it.
        file.kept.insert(m.key, value());
    }
    file.notUtf8.sort();
    file.halfPairs.sort();
    result.file = std::move(file);
    return result;
}

} // namespace

SettingsFileRead readSettingsFile(QByteArray bytes) {
    bool notUtf8 = false;
    SettingsFileRead result = read(bytes, bytes, {}, true, &notUtf8);
    if (!notUtf8) return result;
    // One byte that is not UTF-8 costs the characters it stands in, not the file.
    std::vector<qsizetype> marked;
    QByteArray readable = settingsFileBuffer(bytes.size());
    std::memcpy(readable.data(), bytes.constData(), size_t(bytes.size()));
    markNotUtf8(readable, marked);
    return read(readable, bytes, marked, true);
}

QString unescapedJsonString(QByteArrayView raw) {
    // Its own padded copy: the bytes may end anywhere.
    QByteArray quoted = settingsFileBuffer(raw.size() + 1);
    std::memcpy(quoted.data(), raw.data(), size_t(raw.size()));
    quoted[raw.size()] = '"';
    // A parser decodes only once it has room of its own, however little.
    thread_local sj::parser parser;
    thread_local const bool ready = parser.allocate(simdjson::SIMDJSON_PADDING) == ok;
    std::vector<uint8_t> out;
    bool halfPair = false;
    const auto decoded =
        ready ? decodeInto(parser, std::string_view(quoted.constData(), size_t(raw.size())), out, halfPair) : std::nullopt;
    return decoded ? QString::fromUtf8(decoded->data(), qsizetype(decoded->size())) : QString();
}

} // namespace tw
