#pragma once

#include "platform/clipboard.h"
#include "platform/main_queue.h"
#include "platform/x11/x11_drag_requests.h"
#include "platform/x11/x11_request_times.h"

#include <QString>

#include <memory>

namespace tw {

// The CLIPBOARD selection read on an X connection and a thread of our own:
// XFixes tells of each new owner, whose TARGETS and then the wanted targets
// are converted one after another (large ones in INCR steps), each read
// given `readTimeout` to arrive. The finished offer goes to the main queue;
// an owner that does not answer in time gives an offer that only says so,
// and one that is replaced meanwhile gives none. The main thread never waits
// for another program. Writing goes through QClipboard and says whether the
// server gave us the clipboard; a copy-back carries a target of ours that
// tells the reader to stop at TARGETS and offer nothing.
class X11Clipboard final : public Clipboard {
public:
    struct Options {
        Seconds readTimeout = 2.0;
        // A longer answer is not read to its end.
        qint64 maxBytes = qint64(64) << 20;
    };

    // An empty name means $DISPLAY.
    X11Clipboard(MainQueue& queue, const QString& displayName, Options options);
    explicit X11Clipboard(MainQueue& queue, const QString& displayName = {})
        : X11Clipboard(queue, displayName, Options{}) {}
    ~X11Clipboard() override;

    // False without an X server or its XFixes extension: nothing is offered.
    bool isAvailable() const;
    qint64 changeCount() const override { return count_; }
    void watch(QStringList dataFormats, OfferHandler handler) override;
    bool write(std::unique_ptr<QMimeData> data, Write kind) override;

private:
    class Reader;
    struct Shared;

    void seen(qint64 change);
    void offered(const ClipboardOffer& offer);

    // Before anything else: our writes must stay possible after a drop target
    // stamped its requests with the future.
    X11RequestTimes requestTimes_;
    // Made with the clipboard, at the start: the requests of drop targets
    // for a drag of ours that Qt leaves unanswered.
    X11DragRequests dragRequests_;
    std::shared_ptr<Shared> shared_;
    Lifetime lifetime_;
    std::unique_ptr<Reader> reader_;
    qint64 count_ = 0;
    OfferHandler handler_;
};

} // namespace tw
