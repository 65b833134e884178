/*
 * Passes each open or launch to the wrapped desktop and adds a report when nothing opened. A
 * failure is worded by `noticeFor`, then `report` logs it, stores the notice and announces it.
 * Successes return early and leave the last failure in place.
 */
#include "feeds/reporting_workspace.h"

#include "core/diagnostic_log.h"

#include <QFileInfo>

namespace tw {

namespace {

QString shownName(const QUrl& url) {
    if (url.isLocalFile()) return QFileInfo(url.toLocalFile()).fileName();
    // A link without a host, such as a mailto: address, is shown as the full URL.
    return url.host().isEmpty() ? url.toDisplayString() : url.host();
}

} // namespace

OpenResult ReportingWorkspace::openUrl(const QUrl& url) {
    OpenResult result = desktop_.openUrl(url);
    if (result.opened()) return result;
    return report(std::move(result), url.toDisplayString(), noticeFor(url, result));
}

OpenResult ReportingWorkspace::launch(const ProgramChoice& choice) {
    OpenResult result = desktop_.launch(choice);
    if (result.opened()) return result;
    QString what = choice.purpose;
    // Only the log text gains the candidate ids; the notice says just that none is installed.
    if (result.kind == OpenResult::Kind::noProgram)
        what += QStringLiteral(" (none of ") + choice.desktopIdsFor(currentDesktops()).join(QStringLiteral(", ")) +
                QStringLiteral(" is installed)");
    return report(std::move(result), what, noticeFor(choice, result));
}

OpenFailureNotice ReportingWorkspace::noticeFor(const QUrl& url, const OpenResult& result) {
    const QString name = shownName(url);
    if (result.kind != OpenResult::Kind::noProgram) return {QStringLiteral("Could not open ") + name, result.reason};
    if (!url.isLocalFile()) return {QStringLiteral("No program opens %1: links").arg(url.scheme()), name};
    // The suffix is what follows the last dot: archive.tar.gz gives "No program opens .gz files"
    // with the file name as detail. A name without one, like README, goes into the title and
    // leaves the detail empty.
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty()) return {QStringLiteral("No program opens ") + name, {}};
    return {QStringLiteral("No program opens .%1 files").arg(suffix), name};
}

OpenFailureNotice ReportingWorkspace::noticeFor(const ProgramChoice& choice, const OpenResult& result) {
    return {QStringLiteral("Could not open ") + choice.purpose,
            result.kind == OpenResult::Kind::noProgram ? QStringLiteral("None is installed") : result.reason};
}

OpenResult ReportingWorkspace::report(OpenResult result, const QString& what, OpenFailureNotice notice) {
    DiagnosticLog::write(QStringLiteral("workspace"),
                         QStringLiteral("could not open ") + what +
                             (result.reason.isEmpty() ? QString() : QStringLiteral(": ") + result.reason));
    // Stored before announcing, so a notch that reads `lastFailure` while it expands finds this
    // failure, not the previous one.
    lastFailure_ = std::move(notice);
    notches_.expandOnAll(SneakContentType::openFailure, 1.0, QStringLiteral("exclamationmark.triangle.fill"),
                         announcementSeconds);
    return result;
}

} // namespace tw
