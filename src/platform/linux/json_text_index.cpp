/*
 * Collects the positions of quotes and backslashes chunk by chunk, in rising order, and checks the
 * UTF-8 on the way. `add` needs adjoining chunks from the start of the same text, and `finish`
 * then checks the character that the last chunk may have held back.
 */
#include "platform/linux/json_text_index.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace tw {

void JsonTextIndex::add(const char* text, qsizetype from, qsizetype to) {
    // memchr's stride, once a mark: most of a settings file is long texts.
    for (const char mark : {'"', '\\'}) {
        const auto before = marks_.size();
        for (qsizetype i = from; i < to;) {
            const auto* found = static_cast<const char*>(std::memchr(text + i, mark, size_t(to - i)));
            if (!found) break;
            marks_.push_back(found - text);
            i = found - text + 1;
        }
        // Each pass appends a sorted run, merged here because `markFrom` searches by halves:
        // quotes at 0 and 5 with a backslash at 3 give 0, 3, 5.
        std::inplace_merge(marks_.begin(), marks_.begin() + qsizetype(before), marks_.end());
    }
    // A character cut at the end waits for the next bytes.
    qsizetype whole = to;
    // Three bytes back suffice, as a UTF-8 character has at most four. With E2 82 at the end, 82
    // is passed over and E2 sets `whole` to `to - 2`.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, to - from); ++back) {
        const auto c = uchar(text[to - back]);
        if ((c & 0xc0) == 0x80) continue;
        if (c >= 0xc0) whole = to - back;
        break;
    }
    checkUtf8(text, whole);
}

void JsonTextIndex::finish(const char* text, qsizetype size) { checkUtf8(text, size); }

void JsonTextIndex::checkUtf8(const char* text, qsizetype to) {
    // Once false, `utf8_` stays false.
    if (utf8_ && to > checkedTo_) utf8_ = QByteArrayView(text + checkedTo_, to - checkedTo_).isValidUtf8();
    checkedTo_ = std::max(checkedTo_, to);
}

qsizetype JsonTextIndex::markFrom(qsizetype from) const {
    const auto it = std::lower_bound(marks_.begin(), marks_.end(), from);
    return it == marks_.end() ? -1 : *it;
}

} // namespace tw
