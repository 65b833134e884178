/*
 * Makes the text anew on each call, keeping no decoded copy.
 */
#include "platform/stored_text.h"

namespace tw {

QString StoredText::toString() const {
    if (!raw_) return text_;
    return unescape_ ? unescape_(raw()) : QString::fromUtf8(raw());
}

} // namespace tw
