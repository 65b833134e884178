// What images cost in resident memory, read from /proc/self/status:
//   tarnwick-image-memory --make-artwork FILE    writes a 5000 × 5000 PNG cover
//   tarnwick-image-memory --artwork FILE [--full]
//       decodes a player's cover as the app does (or, with --full, whole, as
//       it did before covers were decoded at the size drawn), takes its
//       colours and prints the rise of the peak and of the resident memory
//       while the cover is held
//   tarnwick-image-memory --clipboard N
//       N distinct PNG copies of about 2 MB each by xclip on $DISPLAY, read by
//       the real X11 clipboard into the history; prints the peak, the settled
//       memory with the history's image budget beside it, and what clearing
//       the history gives back
// Run through bench/memory/run.sh, which gives it a display and a HOME.
#include "core/settings.h"
#include "media/artwork_downloads.h"
#include "media/dominant_colors.h"
#include "platform/freed_memory.h"
#include "platform/frontmost_app.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/json_defaults_store.h"
#include "platform/linux/local_file_ops.h"
#include "platform/notification_center.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/thumbnails.h"
#include "platform/x11/x11_clipboard.h"
#include "shelf/clipboard_manager.h"
#include "shelf/shelf_manager.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS").
long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// Sets the peak back to what is resident now.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double mib(long kib) { return double(kib) / 1024.0; }

class NoThumbnails final : public tw::Thumbnails {
public:
    void request(const QString&, int, Completion) override {}
};

class NoFrontmostApp final : public tw::FrontmostApp {
public:
    std::optional<QString> name() const override { return std::nullopt; }
};

int makeArtwork(const QString& path) {
    // A soft gradient: a small file (about 100 KB) of many pixels.
    QImage cover(5000, 5000, QImage::Format_ARGB32);
    for (int y = 0; y < cover.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(cover.scanLine(y));
        for (int x = 0; x < cover.width(); ++x) line[x] = qRgba(200, 40 + y / 50, 30 + x / 100, 255);
    }
    return cover.save(path, "PNG") ? 0 : 1;
}

int measureArtwork(const QString& path, bool full) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    tw::returnFreedMemory();
    const long before = statusKiB("VmRSS");
    resetPeak();
    tw::ArtworkRef art =
        full ? std::make_shared<const QImage>(QImage::fromData(bytes)) : tw::decodeArtwork(bytes);
    if (!art || art->isNull()) return 1;
    const tw::ArtworkColors colors = tw::dominantColors(*art);
    const long peak = statusKiB("VmHWM");
    tw::returnFreedMemory();
    const long held = statusKiB("VmRSS");
    std::printf("cover of %d KB decoded to %dx%d (%s), colour %s\n", int(bytes.size() / 1000), art->width(),
                art->height(), full ? "whole" : "at the size drawn", qPrintable(colors.primary.name()));
    std::printf("  peak rise %.1f MiB, held while playing %.1f MiB\n", mib(peak - before), mib(held - before));
    return 0;
}

// Noise compresses badly: about 2 MB of PNG for 700 × 1000 pixels.
QByteArray noisePng(int seed) {
    QImage image(700, 1000, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] = random() | 0xff000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

int measureClipboard(int copies) {
    QTemporaryDir folder;
    std::vector<QString> files;
    qint64 bytes = 0;
    for (int i = 0; i < copies; ++i) {
        const QByteArray png = noisePng(i + 1);
        bytes += png.size();
        files.push_back(folder.filePath(QStringLiteral("copy-%1.png").arg(i)));
        QFile file(files.back());
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return 1;
    }
    tw::JsonDefaultsStore store(folder.filePath("defaults.json"));
    tw::NotificationCenter notifications;
    tw::Settings settings(store, notifications);
    tw::QtMainQueue queue;
    tw::X11Clipboard clipboard(queue);
    if (!clipboard.isAvailable()) return 1;
    NoFrontmostApp frontmost;
    tw::LocalFileOps fileOps;
    tw::FileBookmarks bookmarks;
    NoThumbnails thumbnails;
    tw::ShelfManager shelf(settings, queue, fileOps, bookmarks, thumbnails, folder.filePath("shelf"));
    tw::ClipboardManager history(settings, queue, clipboard, frontmost, shelf);
    history.start();
    tw::returnFreedMemory();
    const long before = statusKiB("VmRSS");
    resetPeak();

    std::vector<std::unique_ptr<QProcess>> owners;
    for (int i = 0; i < copies; ++i) {
        const QUuid newest = history.entries().empty() ? QUuid() : history.entries().front().id;
        auto owner = std::make_unique<QProcess>();
        owner->start("xclip", {"-selection", "clipboard", "-quiet", "-t", "image/png", "-i", files[size_t(i)]});
        // Recorded before the next copy replaces it.
        const bool read = waitFor(
            [&] { return !history.entries().empty() && history.entries().front().id != newest; }, 20000);
        if (!read) std::fprintf(stderr, "copy %d was not recorded\n", i);
        // The last owner keeps the clipboard; each earlier one has lost it.
        if (owners.size() > 1) owners.erase(owners.begin());
        owners.push_back(std::move(owner));
    }
    waitFor([] { return false; }, 500);
    const long peak = statusKiB("VmHWM");
    const long settledUntrimmed = statusKiB("VmRSS");
    tw::returnFreedMemory();
    const long settled = statusKiB("VmRSS");
    qint64 held = 0;
    int images = 0;
    for (const auto& entry : history.entries())
        if (const tw::ClipboardImage* image = entry.payload.image()) held += image->cost(), ++images;
    history.clear();
    waitFor([] { return false; }, 200);
    tw::returnFreedMemory();
    const long cleared = statusKiB("VmRSS");
    std::printf("%d copies of %.1f MB on average; the history keeps %d images costing %.1f MiB (budget %.0f MiB)\n",
                copies, double(bytes) / copies / 1e6, images, double(held) / (1 << 20),
                double(tw::ClipboardManager::imageByteBudget) / (1 << 20));
    std::printf("  peak rise %.1f MiB; settled %.1f MiB (%.1f before the allocator's trim), that is %.1f MiB over "
                "what the images cost; after clearing %.1f MiB\n",
                mib(peak - before), mib(settled - before), mib(settledUntrimmed - before),
                mib(settled - before) - double(held) / (1 << 20), mib(cleared - before));
    for (auto& owner : owners) {
        owner->kill();
        owner->waitForFinished(2000);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    tw::configureAllocatorForLongRun();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "--make-artwork") return makeArtwork(args[2]);
    if (args.size() >= 3 && args[1] == "--artwork") return measureArtwork(args[2], args.contains("--full"));
    if (args.size() >= 3 && args[1] == "--clipboard") return measureClipboard(args[2].toInt());
    std::fprintf(stderr, "usage: %s --make-artwork FILE | --artwork FILE [--full] | --clipboard N\n", argv[0]);
    return 2;
}
