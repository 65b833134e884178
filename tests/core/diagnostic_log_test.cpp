/*
 * Checks that log lines keep one format, stay whole and are not lost, by writing through LogFile
 * or the process-wide DiagnosticLog and reading the bytes back. The LogTest fixture gives each
 * test a temporary home and the path expected inside it. Tests flush a LogFile, or let the process
 * log drain, before they read what was written. Passing 0 as the time gives the fixed stamp
 * 1970-01-01T00:00:00Z, so that whole lines can be compared.
 */
#include "core/diagnostic_log.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tw;

namespace {

// A file that cannot be opened reads as empty, so it counts as zero lines and does not fail by
// itself.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file of `size` bytes made of 99-byte lines plus a line feed.
QByteArray filler(qint64 size) {
    // Whole lines are added until the size is reached, then the surplus is cut. For 458688 bytes
    // that is 4587 lines, 458700 bytes, less 12, so the last line has no line feed.
    QByteArray line(99, 'x');
    line.append('\n');
    QByteArray out;
    while (out.size() < size) out.append(line);
    out.truncate(size);
    return out;
}

class LogTest : public ::testing::Test {
protected:
    // Must stay above `path`, whose initializer calls home.state(); members are built in the order
    // they are declared.
    test::TempHome home;
    QString path = home.state() + "/Tarnwick/tarnwick.log";
};

} // namespace

TEST_F(LogTest, LineFormatAndFirstWriteCreatesFolderAndFile) {
    // The fraction is dropped, not rounded: 09.734 seconds is stamped 09, not 10.
    const double at = 1769846709.734;  // 2026-01-31T08:05:09.734Z
    {
        LogFile log(path);
        log.write("drag", "Drag begins", at);
        log.flush();
    }
    EXPECT_EQ(readAll(path), "2026-01-31T08:05:09Z [drag] Drag begins\n");
    // The mask covers Qt's owner, group and other bits but not its user bits, which depend on who
    // runs the test. What remains must equal mode 0600.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(LogTest, ControlCharactersCannotForgeLines) {
    const auto line = LogFile::formatLine("shelf", "name\n2026-01-01T00:00:00Z [hud] fake\r\x01", 0);
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(line, "1970-01-01T00:00:00Z [shelf] name\\n2026-01-01T00:00:00Z [hud] fake\\r\\u0001\n");
}

// Each embedding, override and isolate, which would show what follows them
// reordered: "invoice\u202Egnp.exe" reads as "invoiceexe.png".
TEST_F(LogTest, BidirectionalControlsCannotReorderALine) {
    for (const int control : {0x202a, 0x202b, 0x202c, 0x202d, 0x202e, 0x2066, 0x2067, 0x2068, 0x2069}) {
        const QString name = QStringLiteral("invoice") + QChar(char16_t(control)) + QStringLiteral("gnp.exe");
        const QString escape = QStringLiteral("\\u%1").arg(uint(control), 4, 16);
        EXPECT_EQ(QString::fromUtf8(LogFile::formatLine("shelf", "added " + name, 0)),
                  "1970-01-01T00:00:00Z [shelf] added invoice" + escape + "gnp.exe\n")
            << escape.toStdString();
    }
    // Right-to-left text itself is left as it is.
    const QString hebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd");
    EXPECT_TRUE(QString::fromUtf8(LogFile::formatLine("shelf", hebrew, 0)).contains(hebrew));
}

TEST_F(LogTest, ProcessLogFollowsXdgStateHome) {
    EXPECT_EQ(DiagnosticLog::standardPath(), path);
    qputenv("XDG_STATE_HOME", "/elsewhere/state");
    EXPECT_EQ(DiagnosticLog::standardPath(), "/elsewhere/state/Tarnwick/tarnwick.log");
    // A relative or empty value is ignored, as the XDG rules say.
    for (const char* ignored : {"relative/state", ""}) {
        qputenv("XDG_STATE_HOME", ignored);
        EXPECT_EQ(DiagnosticLog::standardPath(), home.path() + "/.local/state/Tarnwick/tarnwick.log") << ignored;
    }
}

TEST_F(LogTest, SwitchingTheProcessLogWhileThreadsWriteLosesNoLine) {
    const QString first = home.state() + "/first.log", second = home.state() + "/second.log";
    DiagnosticLog::useFile(first);
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    constexpr int threads = 4, lines = 300;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&go] {
            while (!go) std::this_thread::yield();
            // The writers spin until `go` is set, so they start together and overlap with the
            // swaps below.
            for (int i = 0; i < lines; ++i) DiagnosticLog::write("focus", QStringLiteral("line %1").arg(i));
        });
    go = true;
    for (int swap = 0; swap < 40; ++swap) DiagnosticLog::useFile(swap % 2 ? first : second);
    for (auto& writer : writers) writer.join();
    DiagnosticLog::useFile(path); // the earlier files drain as they are let go
    // Which file a line lands in depends on timing, so only the sum is fixed: 4 * 300 = 1200.
    const auto count = [](const QString& file) { return readAll(file).count('\n'); };
    EXPECT_EQ(count(first) + count(second), threads * lines);
}

TEST_F(LogTest, TrimsOnlyWhenTheCheckRunsAndTheFileIsLarge) {
    struct Case {
        qint64 initial;
        qint64 appended;  // bytes this run, in 100-byte lines
        bool cut;
    };
    // A cut needs both a large file and enough written in this run. The first case has both. The
    // second grows to 660000 bytes but writes too little for the check to run. The third writes
    // enough but ends at exactly 524288 bytes, which is not yet too large.
    for (const Case c : {Case{600000, 65600, true}, Case{600000, 60000, false}, Case{524288 - 65600, 65600, false}}) {
        writeBytes(path, filler(c.initial));
        {
            LogFile log(path);
            // 28 bytes of prefix, 71 of message and the line feed make 100, so 65600 bytes are 656
            // writes.
            const QString message(100 - 28 - 1, 'm');  // stamp+category make 28 bytes, plus the line feed
            for (qint64 done = 0; done < c.appended; done += 100) log.write("game", message, 0);
            log.flush();
        }
        const auto size = QFileInfo(path).size();
        if (c.cut) {
            EXPECT_LE(size, LogFile::keepLast) << c.initial;
            const auto bytes = readAll(path);
            // The kept part may start with a filler line or a logged one. A stamp cut in two, such
            // as "970-01", would match neither.
            EXPECT_TRUE(bytes.startsWith("xxxx") || bytes.startsWith("1970")) << c.initial;
            EXPECT_TRUE(bytes.endsWith("m\n"));
        } else {
            EXPECT_EQ(size, c.initial + c.appended) << c.initial;
        }
    }
}

TEST_F(LogTest, ManyThreadsNeverBreakALine) {
    {
        LogFile log(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 200; ++i) log.write("focus", QString("thread %1 line %2").arg(t).arg(i), 0);
            });
        for (auto& thread : threads) thread.join();
        log.flush();
    }
    // 1600 lines each end in a line feed, so split() yields one more, empty piece after the last.
    const auto lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 8 * 200 + 1);
    for (int i = 0; i < 8 * 200; ++i)
        ASSERT_TRUE(lines[i].startsWith("1970-01-01T00:00:00Z [focus] thread ")) << lines[i].constData();
}

TEST_F(LogTest, TailReturnsTheEndOrNothing) {
    LogFile log(path);
    EXPECT_EQ(log.tail(65536), "");
    // Reading makes nothing: the folder comes with the first line written.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    writeBytes(path, QByteArray(998, 'a') + "\xc3\xa9");  // ends with "é"
    // The limit counts bytes but the result counts characters: 1000 bytes are read, and the two
    // bytes of "é" become one character.
    EXPECT_EQ(log.tail(65536).size(), 999);
    // The last byte alone is the second half of "é", which decodes to the replacement character.
    EXPECT_EQ(log.tail(1), QString(QChar(0xfffd)));
}
