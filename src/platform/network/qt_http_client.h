#pragma once

#include "platform/http_client.h"
#include "platform/network_module.h"

#include <QObject>

class QNetworkAccessManager;

namespace tw {

// GET requests through QNetworkAccessManager, cut off after `timeoutMs` and
// at `maximumBytes` of body (a larger reply counts as failed).
class QtHttpClient final : public QObject, public HttpClient {
    Q_OBJECT
public:
    explicit QtHttpClient(int timeoutMs = defaultHttpTimeoutMs, qint64 maximumBytes = defaultHttpMaximumBytes,
                          QObject* parent = nullptr);
    ~QtHttpClient() override;

    void get(const QUrl& url, std::function<void(const HttpResponse&)> done) override;

private:
    int timeoutMs_;
    qint64 maximumBytes_;
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace tw
