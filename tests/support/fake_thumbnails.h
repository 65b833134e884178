#pragma once

#include "platform/thumbnails.h"

#include <vector>

namespace tw::test {

// Keeps every request until the test answers it.
class FakeThumbnails final : public Thumbnails {
public:
    struct Request {
        QString path;
        int pixels;
        Completion done;
    };
    void request(const QString& path, int pixels, Completion done) override {
        requests.push_back({path, pixels, std::move(done)});
    }
    // Answers and forgets every pending request with a small image.
    void answerAll(QColor color = Qt::red) {
        auto pending = std::move(requests);
        requests.clear();
        for (auto& r : pending) {
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(color);
            r.done(image);
        }
    }
    std::vector<Request> requests;
};

} // namespace tw::test
