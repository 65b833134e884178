#pragma once

#include "feeds/notch_announcements.h"
#include "platform/workspace.h"

namespace tw {

// What the notch says when the desktop opened nothing.
struct OpenFailureNotice {
    QString title, detail;
    bool operator==(const OpenFailureNotice&) const = default;
};

// The workspace every part opens through: a failure is logged with GLib's
// reason and announced once on the notches, with the last one kept for the
// announcement's caption.
class ReportingWorkspace final : public Workspace {
public:
    ReportingWorkspace(Workspace& desktop, const NotchAnnouncements& notches) : desktop_(desktop), notches_(notches) {}

    OpenResult openUrl(const QUrl& url) override;
    OpenResult launch(const ProgramChoice& choice) override;

    const OpenFailureNotice& lastFailure() const { return lastFailure_; }

    // What the notch says of each failure.
    static OpenFailureNotice noticeFor(const QUrl& url, const OpenResult& result);
    static OpenFailureNotice noticeFor(const ProgramChoice& choice, const OpenResult& result);

    static constexpr double announcementSeconds = 3.0;

private:
    OpenResult report(OpenResult result, const QString& what, OpenFailureNotice notice);

    Workspace& desktop_;
    const NotchAnnouncements& notches_;
    OpenFailureNotice lastFailure_;
};

} // namespace tw
