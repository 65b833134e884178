/*
 * Makes the real client on the first get and forwards requests to it; without one, each request is
 * answered from the queue with the stored failure text.
 */
#include "platform/qt/lazy_http_client.h"

namespace tw {

LazyHttpClient::LazyHttpClient(MainQueue& queue, QString failure, Loader load)
    : queue_(queue), load_(std::move(load)), failure_(std::move(failure)) {}

void LazyHttpClient::get(const QUrl& url, std::function<void(const HttpResponse&)> done) {
    if (!tried_) {
        // Set before loading, so a failed load is not repeated on each request.
        tried_ = true;
        if (load_) loaded_ = load_();
    }
    if (loaded_) {
        loaded_->get(url, std::move(done));
        return;
    }
    HttpResponse failed;
    failed.error = failure_;
    // Later, as a real transfer would answer.
    queue_.post(lifetime_, [failed, done = std::move(done)] { done(failed); });
}

} // namespace tw
