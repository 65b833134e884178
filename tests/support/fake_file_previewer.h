#pragma once

#include "platform/file_previewer.h"

#include <vector>

namespace tw::test {

// Keeps each request until the test answers it, as a bus service would.
class FakeFilePreviewer final : public FilePreviewer {
public:
    struct Request {
        QUrl file;
        Done done;
    };
    void preview(const QUrl& file, Done done) override { previews.push_back({file, std::move(done)}); }
    void reveal(const QUrl& file, Done done) override { reveals.push_back({file, std::move(done)}); }
    // Answers and forgets every pending request.
    static void answer(std::vector<Request>& requests, bool shown) {
        auto pending = std::move(requests);
        requests.clear();
        for (auto& r : pending)
            if (r.done) r.done(shown);
    }
    std::vector<Request> previews, reveals;
};

} // namespace tw::test
