/*
 * Checks that a thumbnail comes from the cache, from the picture itself or from a type icon, using
 * real files in a temporary home. Each request gets a callback, and the tests run the main queue
 * by hand until that callback has fired. Pictures are filled with one flat colour, so a few pixels
 * are enough to tell where an answer came from. The last test narrows the process-wide thread pool
 * and has to put its thread count back for the tests that follow.
 */
#include "platform/linux/freedesktop_thumbnails.h"
#include "platform/manual_main_queue.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

class FreedesktopThumbnailsTest : public ::testing::Test {
protected:
    // Makes a plain call out of the asynchronous request by running the queue until the callback
    // has set the answer. If the wait gives up, the expectation fails and a null image comes back,
    // so the caller goes on to its own checks instead of reading an empty optional.
    QImage thumbnailOf(const QString& path) {
        std::optional<QImage> answer;
        thumbnails.request(path, 256, [&](QImage image) { answer = image; });
        EXPECT_TRUE(waitFor([&] {
            queue.runPending();
            return answer.has_value();
        }));
        return answer.value_or(QImage());
    }
    // PNG is lossless, so a test may compare single pixels with the exact colour it passed in.
    QString picture(const QString& name, QSize size, QColor color) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = home.path() + "/" + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    TempHome home;
    ManualMainQueue queue;
    // Declared after the queue it is built on, so it is destroyed before that queue.
    FreedesktopThumbnails thumbnails{queue};
};

TEST_F(FreedesktopThumbnailsTest, CacheFirstWhenItMatchesTheFile) {
    const QString path = picture("photo.png", {1000, 500}, Qt::blue);
    QImage cached(256, 128, QImage::Format_RGB32);
    cached.fill(Qt::green);
    // The entry counts as current because it records the picture's own modification time in whole
    // seconds.
    cached.setText("Thumb::MTime", QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    const QString cachePath = FreedesktopThumbnails::cachePath(path, true);
    EXPECT_TRUE(cachePath.startsWith(home.cache() + "/thumbnails/large/"));
    QDir().mkpath(QFileInfo(cachePath).absolutePath());
    ASSERT_TRUE(cached.save(cachePath, "PNG"));
    EXPECT_EQ(thumbnailOf(path).pixelColor(5, 5), QColor(Qt::green));

    // A thumbnail of an older version is not used: the picture is read.
    cached.setText("Thumb::MTime", "12345");
    ASSERT_TRUE(cached.save(cachePath, "PNG"));
    const QImage read = thumbnailOf(path);
    EXPECT_EQ(read.pixelColor(5, 5), QColor(Qt::blue));
    // 1000 by 500 fitted into 256 keeps its 2:1 shape, hence 256 by 128.
    EXPECT_EQ(read.size(), QSize(256, 128));
}

TEST_F(FreedesktopThumbnailsTest, OtherFilesGetAnIcon) {
    const QString text = home.path() + "/notes.txt";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("words");
    file.close();
    // A file that only claims to be an image.
    QFile fake(home.path() + "/broken.png");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("\x89PNG not really");
    fake.close();
    // None of the three can be decoded as a picture, so preview gives a null image and the request
    // falls back to the same icon that typeIcon makes.
    for (const QString& path : {text, home.path(), fake.fileName()}) {
        EXPECT_TRUE(FreedesktopThumbnails::preview(path, 256).isNull()) << path.toStdString();
        const QImage answer = thumbnailOf(path);
        EXPECT_FALSE(answer.isNull());
        EXPECT_EQ(answer, FreedesktopThumbnails::typeIcon(path, 256)) << path.toStdString();
    }
    // A real picture is not answered with its type's icon.
    const QString photo = picture("photo.png", {40, 20}, Qt::blue);
    EXPECT_EQ(thumbnailOf(photo).pixelColor(5, 5), QColor(Qt::blue));
}

// A palette or 1-bit picture keeps its colours when made smaller: scaled in
// its own format it would come out dithered black and white.
TEST_F(FreedesktopThumbnailsTest, PaletteAndOneBitPicturesKeepTheirColour) {
    const QColor skyBlue(135, 206, 235);
    struct Case {
        QImage::Format format;
        QSize size;
    };
    for (const auto& [format, size] : {Case{QImage::Format_Mono, {640, 200}}, Case{QImage::Format_Indexed8, {640, 200}},
                                       Case{QImage::Format_Mono, {4000, 1250}}}) {
        SCOPED_TRACE(testing::Message() << format << " " << size.width() << "x" << size.height());
        QImage image(size, format);
        image.setColorTable({skyBlue.rgb(), qRgb(0, 0, 0)});
        // Index 0 is the sky blue; black is in the table but no pixel uses it, so a dark pixel in
        // the result can only come from the scaling.
        image.fill(0);
        const QString path = home.path() + QStringLiteral("/palette-%1-%2.png").arg(int(format)).arg(size.width());
        ASSERT_TRUE(image.save(path, "PNG"));
        const QImage thumbnail = thumbnailOf(path);
        // Both sizes have the same shape: 640 / 2.5 and 4000 / 15.625 are 256, and 200 / 2.5 and
        // 1250 / 15.625 are 80.
        ASSERT_EQ(thumbnail.size(), QSize(256, 80));
        // Neighbouring points are looked at together because dithering shows as a change from one
        // pixel to the next.
        for (const QPoint at : {QPoint(0, 0), QPoint(1, 0), QPoint(128, 40), QPoint(129, 41), QPoint(255, 79)})
            EXPECT_EQ(thumbnail.pixelColor(at).name(), skyBlue.name()) << at.x() << "," << at.y();
    }
}

// At quit the services go before the application drains the pool: a late
// answer must not reach the queue then.
TEST_F(FreedesktopThumbnailsTest, AnswerAfterTheServiceIsGoneIsDropped) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread held by the semaphore job, the thumbnail's work has to wait behind it
    // until the release.
    pool->setMaxThreadCount(1);
    QSemaphore release;
    pool->start([&release] { release.acquire(); });

    bool answered = false;
    auto late = std::make_unique<FreedesktopThumbnails>(queue);
    late->request(picture("late.png", {4, 4}, Qt::red), 64, [&](QImage) { answered = true; });
    // The order matters: the service goes first, then the blocker is released, and the pool is
    // drained before the queue runs, so a late answer would have had its chance to arrive.
    late.reset();
    release.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    queue.runPending();
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace tw::test
