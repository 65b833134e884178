#include "platform/clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tw {

QtClipboard::QtClipboard(QObject* parent) : QObject(parent) {
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !writing_) ++count_;
    });
}

const QMimeData* QtClipboard::contents() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && !data->formats().isEmpty() ? data : nullptr;
}

void QtClipboard::write(std::unique_ptr<QMimeData> data) {
    // The platform may signal the change more than once, or not at all.
    writing_ = true;
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
    writing_ = false;
    ++count_;
}

} // namespace tw
