#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace tw {

struct HttpResponse {
    // False when the transfer itself failed (no connection, timed out).
    bool completed = false;
    int status = 0;
    QByteArray body;
    // The network's own words when the transfer failed.
    QString error;
};

// Plain GET requests. The completion runs later on the main thread.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void get(const QUrl& url, std::function<void(const HttpResponse&)> done) = 0;
};

} // namespace tw
