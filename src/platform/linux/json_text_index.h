#pragma once

#include <QtGlobal>

#include <vector>

namespace tw {

// Where a JSON text's quotes and backslashes stand, found chunk by chunk
// while the text is read (each chunk still in the cache), so the walks that
// follow step from mark to mark instead of going over long texts again. It
// also tells whether the text is UTF-8.
class JsonTextIndex {
public:
    // The bytes of `text` from `from` to `to` have just been read; those
    // before were added already.
    void add(const char* text, qsizetype from, qsizetype to);
    // After the last bytes, `size` in all.
    void finish(const char* text, qsizetype size);
    bool isUtf8() const { return utf8_; }
    // The first mark at or after `from`, or -1.
    qsizetype markFrom(qsizetype from) const;

private:
    void checkUtf8(const char* text, qsizetype to);

    std::vector<qsizetype> marks_;
    // Bytes before this are known to be UTF-8.
    qsizetype checkedTo_ = 0;
    bool utf8_ = true;
};

} // namespace tw
