#include "platform/wifi.h"


namespace tw {

std::optional<QString> ssidText(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    // Stateless: a cut-off sequence at the end becomes U+FFFD too.
    QString text = QString::fromUtf8(bytes);
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029) c = QChar(0xFFFD);
    }
    return text;
}

} // namespace tw
