#pragma once

#include "platform/clipboard.h"

#include <QObject>

namespace tw {

// The CLIPBOARD selection through QClipboard (needs a QGuiApplication).
class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    explicit QtClipboard(QObject* parent = nullptr);
    qint64 changeCount() const override { return count_; }
    const QMimeData* contents() const override;
    std::optional<ClipboardOffer> read(const QStringList& dataFormats) const override;
    void write(std::unique_ptr<QMimeData> data) override;
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    // The X window owning the selection; 0 off X11 or when nobody does.
    quint32 owner() const;

    qint64 count_ = 0;
    bool writing_ = false;
    std::function<void()> handler_;
    mutable quint32 clipboardAtom_ = 0;
};

} // namespace tw
