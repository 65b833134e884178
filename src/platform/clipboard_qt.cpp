#include "platform/clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace tw {

QtClipboard::QtClipboard(QObject* parent) : QObject(parent) {
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard || writing_) return;
        ++count_;
        if (handler_) handler_();
    });
}

const QMimeData* QtClipboard::contents() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && !data->formats().isEmpty() ? data : nullptr;
}

quint32 QtClipboard::owner() const {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return 0;
    if (!clipboardAtom_) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
        clipboardAtom_ = reply ? reply->atom : 0;
        std::free(reply);
    }
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboardAtom_), nullptr);
    const quint32 window = reply ? reply->owner : 0;
    std::free(reply);
    return window;
}

std::optional<ClipboardOffer> QtClipboard::read(const QStringList& dataFormats) const {
    // Every format is a round trip to the owner: when another owner took the
    // clipboard meanwhile, the parts may come from two offers.
    const quint32 ownerBefore = owner();
    const qint64 countBefore = count_;
    const QMimeData* data = contents();
    if (!data) return std::nullopt;
    ClipboardOffer offer = offerFrom(*data, dataFormats);
    if (owner() != ownerBefore || count_ != countBefore) return std::nullopt;
    return offer;
}

void QtClipboard::write(std::unique_ptr<QMimeData> data) {
    // The platform may signal the change more than once, or not at all.
    writing_ = true;
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
    writing_ = false;
    ++count_;
}

} // namespace tw
