#pragma once

#include "platform/clipboard.h"

#include <QMimeData>

namespace tw::test {

// A clipboard in memory; `copy` stands for another application's copy.
class FakeClipboard final : public Clipboard {
public:
    qint64 changeCount() const override { return count; }
    const QMimeData* contents() const override { return data.get(); }
    std::optional<ClipboardOffer> read(const QStringList& dataFormats) const override {
        ++reads;
        if (!data || data->formats().isEmpty()) return std::nullopt;
        const qint64 before = count;
        reading = true;
        // Another owner may take over between the round trips of a read.
        if (duringRead) std::exchange(const_cast<FakeClipboard*>(this)->duringRead, {})();
        reading = false;
        std::optional<ClipboardOffer> offer = offerFrom(*data, dataFormats);
        if (count != before) offer.reset();
        return offer;
    }
    void write(std::unique_ptr<QMimeData> mime) override {
        data = std::move(mime);
        ++count;
        ++writes;
    }
    void setChangeHandler(std::function<void()> h) override { handler = std::move(h); }

    // Another application's copy; the change is signalled like the
    // platform does (after a read in progress has returned).
    void copy(std::unique_ptr<QMimeData> mime) {
        data = std::move(mime);
        ++count;
        if (reading) missedSignals++;
        else signal();
    }
    void copyText(const QString& text) {
        auto mime = std::make_unique<QMimeData>();
        mime->setText(text);
        copy(std::move(mime));
    }
    // Delivers the signals held back while a read was running.
    void signal() {
        if (handler) handler();
    }
    void deliverMissedSignals() {
        for (; missedSignals > 0; --missedSignals) signal();
    }

    std::unique_ptr<QMimeData> data;
    qint64 count = 7;
    int writes = 0;
    mutable int reads = 0;
    mutable bool reading = false;
    int missedSignals = 0;
    std::function<void()> handler;
    std::function<void()> duringRead;
};

} // namespace tw::test
