/*
 * Answers the drag events of a panel's window from the shelf setting and passes the drag's course
 * to a handler. A drag runs through entered(), updated() and prepare(), then either perform() and
 * concluded() or exited(). The handler may be null, in which case nothing is forwarded and a drop
 * is refused.
 */
#include "shell/notch_drop_target.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/drag_probe.h"
#include "shelf/clipboard_snapshot.h"
#include "shell/notch_drag_handling.h"

namespace tw {

namespace {
const QString category = QStringLiteral("drag");
} // namespace

const QStringList& NotchDropTarget::acceptedTypes() {
    static const QStringList types{
        QStringLiteral("text/uri-list"),   QStringLiteral("text/x-moz-url"), QStringLiteral("text/plain"),
        QStringLiteral("image/tiff"),      QStringLiteral("image/png"),      QStringLiteral("application/pdf"),
        QStringLiteral("text/rtf"),        QStringLiteral("text/richtext"),  QStringLiteral("text/html"),
        QStringLiteral("application/octet-stream"), QStringLiteral("UTF8_STRING"),
        QStringLiteral("text/plain;charset=utf-8"),
    };
    return types;
}

bool NotchDropTarget::shelfOn() const { return settings_.get(key::shelfEnabled); }

void NotchDropTarget::registered() {
    DiagnosticLog::write(category, QStringLiteral("registered on window level 101, types=") +
                                       QString::number(acceptedTypes().size()));
}

Qt::DropAction NotchDropTarget::entered(const QStringList& offeredTypes) {
    // Read once, so that the log, the handler and the returned action agree.
    const bool on = shelfOn();
    DiagnosticLog::write(category, QStringLiteral("entered, shelf=") + QLatin1String(on ? "true" : "false") +
                                       QStringLiteral(" types=") + describeTypes(offeredTypes));
    if (on && handler_) handler_->dragDidEnter();
    return on ? Qt::CopyAction : Qt::IgnoreAction;
}

// The setting is read anew, so switching the shelf off during a drag changes the answer at once.
Qt::DropAction NotchDropTarget::updated() const { return shelfOn() ? Qt::CopyAction : Qt::IgnoreAction; }

bool NotchDropTarget::prepare() const { return shelfOn(); }

bool NotchDropTarget::perform(const QMimeData& data) {
    // Without a handler the test stops early and no snapshot of the data is built.
    const bool accepted = handler_ && handler_->dragDidDrop(ClipboardSnapshot::fromMimeData(data));
    DiagnosticLog::write(category, QStringLiteral("performDragOperation accepted=") + QLatin1String(accepted ? "true" : "false"));
    return accepted;
}

void NotchDropTarget::exited() {
    if (handler_) handler_->dragDidEnd();
}

void NotchDropTarget::concluded() {
    // This reports the same end as exited(), and may follow dragDidDrop(), so a handler has to
    // accept an end after a drop.
    if (handler_) handler_->dragDidEnd();
}

} // namespace tw
