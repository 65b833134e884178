#include "core/escaped_controls.h"

namespace tw {

namespace {

// Embeddings, overrides and isolates reorder what follows them on screen:
// "invoice\u202Egnp.exe" would read as "invoiceexe.png".
bool isBidiControl(char16_t u) { return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069); }

} // namespace

QString escapedControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const auto u = c.unicode();
        if (u == '\n') out += QStringLiteral("\\n");
        else if (u == '\r') out += QStringLiteral("\\r");
        else if (u == '\t') out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029 ||
                 isBidiControl(u))
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else out += c;
    }
    return out;
}

} // namespace tw
