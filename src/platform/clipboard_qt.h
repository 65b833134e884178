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
    void write(std::unique_ptr<QMimeData> data) override;

private:
    qint64 count_ = 0;
    bool writing_ = false;
};

} // namespace tw
