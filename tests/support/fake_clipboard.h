#pragma once

#include "platform/clipboard.h"

#include <QMimeData>

namespace tw::test {

// A clipboard in memory; `copy` stands for another application's copy, read
// and offered at once.
class FakeClipboard final : public Clipboard {
public:
    qint64 changeCount() const override { return count; }
    void watch(QStringList dataFormats, OfferHandler h) override {
        wanted = std::move(dataFormats);
        handler = std::move(h);
    }
    // A copy is offered at once, a copy-back never, as the port promises.
    bool write(std::unique_ptr<QMimeData> mime, Write kind) override {
        if (refuseWrites) return false;
        data = std::move(mime);
        ++count;
        ++writes;
        if (kind == Write::copy) offerCurrent();
        return true;
    }

    void copy(std::unique_ptr<QMimeData> mime) {
        data = std::move(mime);
        ++count;
        offerCurrent();
    }
    void copyText(const QString& text) {
        auto mime = std::make_unique<QMimeData>();
        mime->setText(text);
        copy(std::move(mime));
    }
    // Another owner took the clipboard and never sent what it offered.
    void copyUnreadable(const QString& why) {
        data.reset();
        ++count;
        ClipboardOffer offer;
        offer.change = count;
        offer.failure = why;
        if (handler) handler(offer);
    }
    // The current contents offered again under the same change, as a late
    // duplicate would be.
    void offerCurrent() {
        if (!handler || !data) return;
        ++reads;
        ClipboardOffer offer = offerFrom(*data, wanted);
        offer.change = count;
        handler(offer);
    }

    const QMimeData* contents() const { return data.get(); }

    std::unique_ptr<QMimeData> data;
    qint64 count = 7;
    int writes = 0;
    // Another program keeps the clipboard: writes change nothing.
    bool refuseWrites = false;
    int reads = 0;
    QStringList wanted;
    OfferHandler handler;
};

} // namespace tw::test
