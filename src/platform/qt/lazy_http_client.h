#pragma once

#include "platform/http_client.h"
#include "platform/lifetime.h"
#include "platform/main_queue.h"

#include <QString>
#include <memory>

namespace tw {

// An HTTP client made by `load` on the first request. When `load` gives
// nothing, every request fails as a transfer that reached no one, with
// `failure` as the network's words.
class LazyHttpClient final : public HttpClient {
public:
    using Loader = std::function<std::unique_ptr<HttpClient>()>;
    LazyHttpClient(MainQueue& queue, QString failure, Loader load);

    void get(const QUrl& url, std::function<void(const HttpResponse&)> done) override;

private:
    MainQueue& queue_;
    Loader load_;
    QString failure_;
    bool tried_ = false;
    std::unique_ptr<HttpClient> loaded_;
    Lifetime lifetime_;
};

} // namespace tw
