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

// Each backslash starts an escape of the grammar (a string that still does
// not decode holds half a surrogate pair).
bool escapesWellFormed(std::string_view inner) {
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') continue;
        if (++i >= inner.size()) return false;
        if (inner[i] != '\0' && std::strchr("\"\\/bfnrt", inner[i])) continue;
        if (inner[i] != 'u' || i + 4 >= inner.size()) return false;
        for (size_t k = 1; k <= 4; ++k)
            if (!std::isxdigit(uchar(inner[i + k]))) return false;
        i += 4;
    }
    return true;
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
    // Why it cannot be read, where it cannot.
    QString unreadable;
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
    std::optional<std::string_view> unescape(std::string_view inner);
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
    error_code convert(sj::value v, QJsonValue& out);
    // Decodes a string token; none where half a surrogate pair leaves it
    // without a text (which costs its value), an error where no reader takes it.
    error_code string(std::string_view t, std::optional<std::string_view>& decoded);
    error_code member(sj::value v, Member& m);
    void cannotRead(QString why) {
        if (unreadable_.isEmpty()) unreadable_ = std::move(why);
    }

    const QByteArray& bytes_;
    const char* base_;
    sj::parser parser_;
    std::vector<uint8_t> scratch_;
    const char* stopAt_ = nullptr;
    QString unreadable_;
    bool notUtf8_ = false;
};

std::optional<std::string_view> Reader::unescape(std::string_view inner) {
    // Decoded in place of nothing: the source is padded, and the string ends
    // at its quote.
    scratch_.resize(std::max(scratch_.size(), inner.size() + simdjson::SIMDJSON_PADDING));
    uint8_t* out = scratch_.data();
    std::string_view decoded;
    if (parser_.unescape(sj::raw_json_string(reinterpret_cast<const uint8_t*>(inner.data())), out).get(decoded) == ok)
        return decoded;
    return std::nullopt;
}

error_code Reader::string(std::string_view t, std::optional<std::string_view>& decoded) {
    const std::string_view inner = t.substr(1, t.size() - 2);
    decoded = std::memchr(inner.data(), '\\', inner.size()) ? unescape(inner) : inner;
    if (decoded) return ok;
    if (!escapesWellFormed(inner)) return fail(simdjson::STRING_ERROR, t.data());
    cannotRead(QStringLiteral("a \\u escape stands for half a character"));
    return ok;
}

error_code Reader::convert(sj::value v, QJsonValue& out) {
    sj::json_type type;
    if (const auto e = v.type().get(type)) return fail(e, v.raw_json_token().data());
    switch (type) {
    case sj::json_type::object: {
        sj::object object;
        if (const auto e = v.get_object().get(object)) return fail(e);
        QJsonObject result;
        for (auto field : object) {
            std::string_view key;
            if (const auto e = field.unescaped_key().get(key)) return fail(e);
            QJsonValue item;
            if (const auto e = convert(field.value(), item)) return e;
            result.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), item);
        }
        out = result;
        return ok;
    }
    case sj::json_type::array: {
        sj::array array;
        if (const auto e = v.get_array().get(array)) return fail(e);
        QJsonArray result;
        for (auto element : array) {
            sj::value item;
            if (const auto e = element.get(item)) return fail(e);
            QJsonValue converted;
            if (const auto e = convert(item, converted)) return e;
            result.append(converted);
        }
        out = result;
        return ok;
    }
    case sj::json_type::string: {
        std::optional<std::string_view> text;
        if (const auto e = string(token(v), text)) return e;
        if (text) out = QString::fromUtf8(text->data(), qsizetype(text->size()));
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
    }
    return fail(simdjson::TAPE_ERROR, v.raw_json_token().data());
}

error_code Reader::member(sj::value v, Member& m) {
    unreadable_.clear();
    m.valueStart = v.raw_json_token().data() - base_;
    sj::json_type type;
    if (const auto e = v.type().get(type)) return fail(e, base_ + m.valueStart);
    if (type != sj::json_type::array) {
        const auto e = convert(v, m.value);
        m.unreadable = unreadable_;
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
            std::optional<std::string_view> text;
            if (const auto e = string(t, text)) return e;
            const bool escaped = !text || text->data() != t.data() + 1;
            items.emplace_back(RawString{t.data() + 1 - base_, qsizetype(t.size()) - 2, escaped});
            continue;
        }
        strings = false;
        QJsonValue converted;
        if (const auto e = convert(item, converted)) return e;
        items.emplace_back(std::move(converted));
    }
    m.unreadable = unreadable_;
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
        std::string_view key;
        if (const auto e = field.unescaped_key().get(key)) return where(fail(e, base_ + m.keyStart));
        m.key = QString::fromUtf8(key.data(), qsizetype(key.size()));
        if (const auto e = member(field.value(), m)) return where(e);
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
    QHash<QString, QString> unreadable;
    for (Member& m : *members) {
        // A key given twice reads as its last value, as with other readers.
        auto forget = [&](const QString& key) {
            file.object.remove(key);
            file.kept.remove(key);
            file.lists.remove(key);
            file.notUtf8.removeAll(key);
            unreadable.remove(key);
        };
        forget(m.key);
        const auto bad = std::lower_bound(marked.begin(), marked.end(), m.keyStart);
        if (bad != marked.end() && *bad < m.valueEnd) {
            // Read as its bytes read with U+FFFD in place of those that are not UTF-8.
            const QByteArray alone = '{' + QString::fromUtf8(original.sliced(m.keyStart, m.valueEnd - m.keyStart)).toUtf8() + '}';
            SettingsFileRead one = read(alone, alone, {}, false);
            if (!one.file || one.file->object.size() != 1) {
                result.error = QStringLiteral("does not parse once its bytes that are not UTF-8 are read as U+FFFD");
                return result;
            }
            m.key = one.file->object.begin().key();
            forget(m.key);
            file.object.insert(m.key, one.file->object.begin().value());
            file.kept.insert(m.key, original.sliced(m.valueStart, m.valueEnd - m.valueStart));
            file.notUtf8.append(m.key);
            continue;
        }
        if (!m.unreadable.isEmpty()) {
            file.kept.insert(m.key, bytes.sliced(m.valueStart, m.valueEnd - m.valueStart));
            unreadable.insert(m.key, m.unreadable);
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
    }
    file.notUtf8.sort();
    for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
        file.unreadable.append(QStringLiteral("\"%1\" (%2)").arg(it.key(), it.value()));
    file.unreadable.sort();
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
    std::vector<uint8_t> out(size_t(raw.size()) + simdjson::SIMDJSON_PADDING);
    uint8_t* end = out.data();
    // A parser decodes only once it has room of its own, however little.
    thread_local sj::parser parser;
    thread_local const bool ready = parser.allocate(simdjson::SIMDJSON_PADDING) == ok;
    std::string_view decoded;
    if (!ready ||
        parser.unescape(sj::raw_json_string(reinterpret_cast<const uint8_t*>(quoted.constData())), end).get(decoded) != ok)
        return {};
    return QString::fromUtf8(decoded.data(), qsizetype(decoded.size()));
}

} // namespace tw
