#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

namespace tw {

// Finds a video-meeting link in an event's texts: an app link of a meeting
// client first, else a web link to one of the known meeting services.
class MeetingLinkFinder {
public:
    MeetingLinkFinder() = delete;

    // The first link found, trying the texts in order; absent texts are skipped.
    static std::optional<QUrl> find(const std::vector<std::optional<QString>>& texts);

    // Whether an address may be handed to the desktop as a meeting link: only
    // web links and the meeting clients' own schemes.
    static bool isOpenable(const QUrl& url);

private:
    static std::optional<QUrl> firstMeetingURL(const QString& text);
    static const QStringList& hosts();
};

} // namespace tw
