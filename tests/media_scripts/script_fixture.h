#pragma once

#include "core/diagnostic_log.h"
#include "media/apple_script_runner.h"
#include "media/artwork_downloads.h"
#include "platform/manual_main_queue.h"
#include "support/fake_browser_tabs.h"
#include "support/fake_script_engine.h"
#include "support/temp_home.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace tw::test {

// Downloads answered by the test, in any order.
class FakeArtworkDownloads final : public ArtworkDownloads {
public:
    struct Request {
        QString address;
        Done done;
    };
    std::vector<Request> requests;
    void fetch(const QString& address, Done done) override { requests.push_back({address, std::move(done)}); }
};

// A PNG of `size` pixels padded with zeros (after its end, where decoders
// stop reading) to exactly `bytes` when asked.
inline QByteArray pngBytes(int size = 1, qsizetype bytes = 0) {
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (bytes > out.size()) out.append(QByteArray(bytes - out.size(), '\0'));
    return out;
}

// The messages of the log's lines of one category, oldest first.
inline QStringList logLines(const QString& category) {
    DiagnosticLog::flush();
    const QString tag = "[" + category + "] ";
    QStringList lines;
    for (const QString& line : DiagnosticLog::tail(65536).split('\n', Qt::SkipEmptyParts))
        if (const auto at = line.indexOf(tag); at >= 0) lines << line.mid(at + tag.size());
    return lines;
}

struct ScriptFixture : ::testing::Test {
    TempHome home;
    ManualMainQueue queue;
    FakeScriptEngine engine;
    AppleScriptRunner runner{engine, queue.clock()};
    FakeBrowserTabs apps;
    FakeArtworkDownloads artwork;
    std::vector<TrackInfo> published;

    // The newest script handed to the engine and not answered yet.
    QString pendingScript() const {
        const auto open = engine.unanswered();
        return open.empty() ? QString() : engine.calls[open.back()].script;
    }
    void answer(const QString& reply) {
        const auto open = engine.unanswered();
        ASSERT_FALSE(open.empty()) << "no script waits for an answer";
        engine.reply(open.back(), reply);
    }
    void answerBytes(const QByteArray& bytes) {
        const auto open = engine.unanswered();
        ASSERT_FALSE(open.empty());
        engine.replyBytes(open.back(), bytes);
    }
    void failPending(const QString& error) {
        const auto open = engine.unanswered();
        ASSERT_FALSE(open.empty());
        engine.fail(open.back(), error);
    }
};

} // namespace tw::test
