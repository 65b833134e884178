#include "platform/linux/local_file_ops.h"
#include "platform/native_names.h"
#include "support/temp_home.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tw {
namespace {

// Names as a file system may hold them: every one comes back byte for byte.
TEST(NativeNames, EveryNameComesBackAsItsBytes) {
    const QByteArray names[] = {
        "plain.txt",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7.png", // UTF-8
        "caf\xe9.png",                                   // Latin-1
        "bad\xff.bin",
        "\x80\x80\x80",
        "\xc0\xaf",         // an overlong "/"
        "\xed\xa0\x80",     // a UTF-16 surrogate written as UTF-8
        "\xf4\x90\x80\x80", // above U+10FFFF
        "cut \xe2\x82",     // a sequence cut short
        "\xef\xbf\xbd",     // U+FFFD itself
    };
    for (const QByteArray& name : names) {
        const QString decoded = nativeNames::decode(name);
        EXPECT_EQ(nativeNames::encode(decoded), name) << name.toHex().constData();
        EXPECT_EQ(nativeNames::hasEscapes(decoded), QString::fromUtf8(name).toUtf8() != name) << name.toHex().constData();
    }
    EXPECT_EQ(nativeNames::decode("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(nativeNames::displayed(nativeNames::decode("caf\xe9.png")), QStringLiteral("caf\ufffd.png"));
}

// The URL of such a name carries its bytes, as file managers write it in a
// uri-list, and gives the same path back; a UTF-8 path keeps Qt's URL.
TEST(NativeNames, FileUrlsCarryTheBytes) {
    const QString latin1 = nativeNames::decode("/tmp/a b/caf\xe9.png");
    const QUrl url = nativeNames::fileUrl(latin1);
    EXPECT_EQ(url.toEncoded(), "file:///tmp/a%20b/caf%E9.png");
    EXPECT_EQ(nativeNames::localPath(url), latin1);
    EXPECT_EQ(nativeNames::localPath(QUrl::fromEncoded("file:///tmp/a%20b/caf%E9.png")), latin1);

    const QString utf8 = QStringLiteral("/tmp/caf\u00e9 #1 100%.png");
    EXPECT_EQ(nativeNames::fileUrl(utf8), QUrl::fromLocalFile(utf8));
    EXPECT_EQ(nativeNames::localPath(QUrl::fromLocalFile(utf8)), utf8);
    EXPECT_EQ(nativeNames::localPath(QUrl("https://example.org/a")), QString());
}

TEST(NativeNames, AFolderListsAndFindsNamesThatAreNotUtf8) {
    test::TempHome home;
    const QByteArray raw = QFile::encodeName(home.path()) + "/caf\xe9.png";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "png", 3), 3);
    ::close(fd);

    const LocalFileOps files;
    const auto names = files.entries(home.path());
    ASSERT_TRUE(names);
    const QString name = nativeNames::decode("caf\xe9.png");
    EXPECT_TRUE(names->contains(name));
    const QString path = home.path() + '/' + name;
    EXPECT_TRUE(files.exists(path));
    EXPECT_EQ(files.kind(path), FileKind::regular);
    EXPECT_EQ(files.size(path), 3);
    EXPECT_TRUE(files.creationTime(path));
    EXPECT_FALSE(files.entries(home.path() + "/missing"));
    EXPECT_FALSE(files.creationTime(home.path() + "/missing"));
}

} // namespace
} // namespace tw
