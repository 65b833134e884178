/*
 * Picks the first usable meeting address out of free text. find() hands over one text at a time;
 * within a text an app link is looked for first, then the text is cut into tokens, which webLink()
 * strips of punctuation and turns into web addresses, and the first whose host is a known service
 * wins. isOpenable() is a separate check by scheme and looks at no host.
 */
#include "agenda/meeting_link_finder.h"

#include <QRegularExpression>

namespace tw {

namespace {

const QStringList& appSchemes() {
    static const QStringList schemes{QStringLiteral("zoommtg"), QStringLiteral("msteams"), QStringLiteral("zoomus")};
    return schemes;
}

// Sentence punctuation after a link belongs to the sentence, not the link.
QString trimmedLink(QString link) {
    static const QString trailing = QStringLiteral(".,;:!?)]}'\"*>");
    while (!link.isEmpty() && trailing.contains(link.back())) link.chop(1);
    return link;
}

// A bare "zoom.us/j/1" is a web link too, as a reader would take it.
std::optional<QUrl> webLink(QString token) {
    static const QString leading = QStringLiteral("([{'\"*<");
    while (!token.isEmpty() && leading.contains(token.front())) token.remove(0, 1);
    token = trimmedLink(token);
    if (token.isEmpty()) return std::nullopt;

    // "href='https://…" or "Join:https://…": the link starts at its scheme.
    static const QRegularExpression schemed(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://"));
    if (const auto match = schemed.match(token); match.hasMatch()) {
        token = trimmedLink(token.mid(match.capturedStart()));
    } else {
        // Needs a dot and a last label of two or more letters. "notes.txt" passes as well, but is
        // dropped later because its host is not a known service.
        static const QRegularExpression bareHost(
            QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\\.)+[A-Za-z]{2,}(?::\\d+)?(?:[/?#]|$)"));
        // An address like "anna@zoom.us" is a mail address, not a link.
        if (!bareHost.match(token).hasMatch()) return std::nullopt;
        // Without a scheme QUrl would read "zoom.us/j/1" as a relative path with an empty host.
        token.prepend(QStringLiteral("http://"));
    }
    const QUrl url(token, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}

} // namespace

const QStringList& MeetingLinkFinder::hosts() {
    static const QStringList list{
        QStringLiteral("zoom.us"),          QStringLiteral("meet.google.com"), QStringLiteral("teams.microsoft.com"),
        QStringLiteral("teams.live.com"),   QStringLiteral("webex.com"),       QStringLiteral("whereby.com"),
        QStringLiteral("meet.jit.si"),      QStringLiteral("around.co"),       QStringLiteral("gather.town"),
        QStringLiteral("chime.aws"),        QStringLiteral("bluejeans.com"),
    };
    return list;
}

// Order decides: a web link in the first text beats an app link in the second.
std::optional<QUrl> MeetingLinkFinder::find(const std::vector<std::optional<QString>>& texts) {
    for (const auto& text : texts) {
        if (!text || text->isEmpty()) continue;
        if (auto url = firstMeetingURL(*text)) return url;
    }
    return std::nullopt;
}

std::optional<QUrl> MeetingLinkFinder::firstMeetingURL(const QString& text) {
    static const QRegularExpression appLink(QStringLiteral("(zoommtg|msteams|zoomus)://\\S+"));
    if (const auto match = appLink.match(text); match.hasMatch()) {
        const QUrl url(trimmedLink(match.captured(0)), QUrl::StrictMode);
        // An app link that does not parse ends the search of this text; its web links are not
        // tried.
        if (!url.isValid()) return std::nullopt;
        return url;
    }

    // Quotes and angle brackets separate too, so the address in a double-quoted HTML href
    // attribute becomes a token of its own.
    static const QRegularExpression separators(QStringLiteral("[\\s<>\"]+"));
    for (const QString& token : text.split(separators, Qt::SkipEmptyParts)) {
        const auto url = webLink(token);
        if (!url) continue;
        const QString host = url->host().toLower();
        if (host.isEmpty()) continue;
        for (const QString& known : hosts()) {
            // The dot keeps the match on a label border: "us02web.zoom.us" counts, "notzoom.us"
            // does not.
            if (host == known || host.endsWith(QLatin1Char('.') + known)) return url;
        }
    }
    return std::nullopt;
}

bool MeetingLinkFinder::isOpenable(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || appSchemes().contains(scheme);
}

} // namespace tw
