#include "platform/network/qt_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tw {

QtHttpClient::QtHttpClient(int timeoutMs, qint64 maximumBytes, QObject* parent)
    : QObject(parent), timeoutMs_(timeoutMs), maximumBytes_(maximumBytes) {}

QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::get(const QUrl& url, std::function<void(const HttpResponse&)> done) {
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Made on the first request: the network stack's memory is wasted on a
    // session that never makes one.
    if (!network_) network_ = new QNetworkAccessManager(this);
    QNetworkReply* reply = network_->get(request);
    const qint64 limit = maximumBytes_;
    // A body that announces more than the cap is stopped before it comes.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        if (received > limit || total > limit) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, limit, done = std::move(done)] {
        reply->deleteLater();
        HttpResponse response;
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An HTTP error status still carries its body; the caller judges it.
        const bool transferFailed = reply->error() != QNetworkReply::NoError && response.status == 0;
        if (transferFailed) response.error = reply->errorString();
        if (!transferFailed && reply->error() != QNetworkReply::OperationCanceledError) {
            response.body = reply->read(limit + 1);
            response.completed = response.body.size() <= limit;
            if (!response.completed) response.body.clear();
        }
        done(response);
    });
}

} // namespace tw
