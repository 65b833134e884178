#pragma once

#include "platform/clipboard.h"

#include <QMimeData>

namespace tw::test {

// A clipboard in memory; `copy` stands for another application's copy.
class FakeClipboard final : public Clipboard {
public:
    qint64 changeCount() const override { return count; }
    const QMimeData* contents() const override { return data.get(); }
    void write(std::unique_ptr<QMimeData> mime) override {
        data = std::move(mime);
        ++count;
        ++writes;
    }
    void copy(std::unique_ptr<QMimeData> mime) {
        data = std::move(mime);
        ++count;
    }
    void copyText(const QString& text) {
        auto mime = std::make_unique<QMimeData>();
        mime->setText(text);
        copy(std::move(mime));
    }
    std::unique_ptr<QMimeData> data;
    qint64 count = 7;
    int writes = 0;
};

} // namespace tw::test
