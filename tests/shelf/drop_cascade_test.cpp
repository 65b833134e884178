/*
 * Feeds dropped or copied data to a shelf and checks what it then holds, which files it makes and
 * what it logs. A ClipboardSnapshot is either taken from QMimeData or filled in by hand, and
 * addContents() tries its parts in turn: files, then a web link, then an image, then plain text.
 * Existing files are added without making a new one, while other content becomes a temporary file
 * in the shelf's folder. The newest item stands first, so tests read front() right after a drop.
 */
#include "support/fixture_files.h"
#include "support/shelf_fixture.h"

#include <QImage>
#include <QMimeData>
#include <sys/stat.h>

namespace tw::test {
namespace {

class DropCascade : public ShelfFixture {};

QByteArray pngBytes() {
    // The sides differ so that a later size check would notice them swapped.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return pngOf(image);
}

TEST_F(DropCascade, FilesAreAddedInOrderAndDuplicatesRejected) {
    const QString a = userFile("docs/a.txt"), b = userFile("docs/b.txt"), c = userFile("docs/c.txt");
    ASSERT_TRUE(shelf->add(url(b), false));
    // Reading the log also empties it. This drops the entry for b.txt, so the list below begins
    // with the drop itself.
    logLines();

    QMimeData mime;
    mime.setUrls({url(a), url(b), url(c)});
    const auto snapshot = ClipboardSnapshot::fromMimeData(mime);
    // One file added is enough for success, although b.txt is rejected as a duplicate.
    EXPECT_TRUE(shelf->addContents(snapshot));

    EXPECT_EQ(itemNames(), (QStringList{"c.txt", "a.txt", "b.txt"}));
    EXPECT_TRUE(madeFiles().isEmpty());
    EXPECT_EQ(logLines(), (QStringList{
                              "reading drop, types=[\"text/uri-list\"]",
                              "file URLs on pasteboard: [\"" + a + "\", \"" + b + "\", \"" + c + "\"]",
                              "added a.txt, now holding 2",
                              "rejected, already on the shelf: b.txt",
                              "added c.txt, now holding 3",
                          }));
}

TEST_F(DropCascade, FilesAlreadyOnTheShelfFallThroughButTheirPathsMakeNoText) {
    const QString a = userFile("a.txt");
    ASSERT_TRUE(shelf->add(url(a), false));

    // A file manager's drag: the URL list plus the same paths as text.
    ClipboardSnapshot paths;
    paths.types = {"text/uri-list", "text/plain"};
    paths.urls = paths.fileUrls = {url(a)};
    paths.text = a + "\n";
    // The only file is a duplicate, so the file stage adds nothing and the later stages get their
    // turn. The text merely repeats the path of the URL, so it makes no file and the drop fails.
    EXPECT_FALSE(shelf->addContents(paths));
    EXPECT_TRUE(madeFiles().isEmpty());

    ClipboardSnapshot withNote = paths;
    // Same URL, but the text now says something of its own and is kept as a file.
    withNote.text = "a note about a.txt";
    EXPECT_TRUE(shelf->addContents(withNote));
    ASSERT_EQ(madeFiles().size(), 1);
    EXPECT_EQ(read(shelf->folder() + "/" + madeFiles().first()), "a note about a.txt");
}

TEST_F(DropCascade, MissingFileIsRejectedWithItsPath) {
    ClipboardSnapshot snapshot;
    snapshot.urls = snapshot.fileUrls = {url(home.path() + "/gone.txt")};
    // There is no text or image to fall back on, and the file URL in urls is not turned into a
    // link file.
    EXPECT_FALSE(shelf->addContents(snapshot));
    EXPECT_TRUE(logLines().contains("rejected, file does not exist (or is unreadable): " + home.path() + "/gone.txt"));
}

TEST_F(DropCascade, LogNamesTheFileAsItIs) {
    // The name contains %1 and %2, which QString::arg() would replace if the message were built by
    // chained calls after the name went in.
    ASSERT_TRUE(shelf->add(url(userFile("50%1 off %2.txt")), false));
    EXPECT_EQ(logLines(), QStringList{"added 50%1 off %2.txt, now holding 1"});
}

struct StageCase {
    const char* name;
    const char* link;      // first URL offered, or null
    const char* text;      // plain text offered, or null
    bool image;
    bool failWrites;
    bool expected;
    // TS marks where the shelf's time suffix goes; it is known only when the test runs.
    QStringList madeAfterTwoDrops;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

class DropStages : public DropCascade, public ::testing::WithParamInterface<StageCase> {};

// Each drop is made twice, to show the free-name rule on the made files.
TEST_P(DropStages, MakeOneFileOfTheFirstUsableKind) {
    const StageCase& c = GetParam();
    files.failWrites = c.failWrites;
    // Taken once, and both drops are expected to carry it. The " 1" in the second name arises only
    // because the two names collide.
    const QString stamp = shelf->timestampSuffix();
    ClipboardSnapshot snapshot;
    if (c.link) snapshot.urls = {QUrl(QString::fromUtf8(c.link))};
    // A null pointer leaves the text unset while "" sets it to an empty string, so "empty_text"
    // and "nothing" are different inputs with the same result.
    if (c.text) snapshot.text = QString::fromUtf8(c.text);
    if (c.image) {
        snapshot.imageData = pngBytes();
        snapshot.imageType = "image/png";
    }
    EXPECT_EQ(shelf->addContents(snapshot), c.expected);
    EXPECT_EQ(shelf->addContents(snapshot), c.expected);

    QStringList expected;
    // Loops over copies because replace() changes the string in place and the parameter is const.
    for (QString name : c.madeAfterTwoDrops) expected.append(name.replace("TS", stamp));
    // Sorting puts "example.org 1.webloc" before "example.org.webloc", as a space sorts before a
    // dot; the table lists them in the order they are made.
    expected.sort();
    EXPECT_EQ(madeFiles(), expected);
    // Each made file has its item and a failed write leaves none: "failing_write" must end with an
    // empty shelf and no files.
    EXPECT_EQ(int(shelf->items().size()), int(expected.size()));
    for (const auto& item : shelf->items()) EXPECT_TRUE(item.isTemporary);
}

// The rows walk the order of preference. "secure_link" offers a link, text and an image, and only
// the link is used, its host lower-cased for the name. A link without a host is called "Link".
// Mail and ftp addresses do not count as links, so they fall to the text, or to nothing when there
// is none.
INSTANTIATE_TEST_SUITE_P(
    Cases, DropStages,
    ::testing::Values(
        StageCase{"secure_link", "https://Example.org/page?q=1", "fallback text", true, false, true,
                  {"example.org.webloc", "example.org 1.webloc"}},
        StageCase{"plain_link", "http://example.org/", nullptr, false, false, true,
                  {"example.org.webloc", "example.org 1.webloc"}},
        StageCase{"link_without_host", "http:/just/a/path", nullptr, false, false, true,
                  {"Link.webloc", "Link 1.webloc"}},
        StageCase{"mail_link_falls_to_text", "mailto:someone@example.org", "hello", false, false, true,
                  {"Dropped Text TS.txt", "Dropped Text TS 1.txt"}},
        StageCase{"ftp_link_alone", "ftp://example.org/file", nullptr, false, false, false, {}},
        StageCase{"image_before_text", nullptr, "caption", true, false, true,
                  {"Dropped Image TS.png", "Dropped Image TS 1.png"}},
        StageCase{"text", nullptr, "héllo\nwörld", false, false, true,
                  {"Dropped Text TS.txt", "Dropped Text TS 1.txt"}},
        StageCase{"empty_text", nullptr, "", false, false, false, {}},
        StageCase{"nothing", nullptr, nullptr, false, false, false, {}},
        StageCase{"failing_write", "https://example.org", "text", true, true, false, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(DropCascade, MadeFilesHoldTheirContent) {
    // A shelf that has only listed has made no folder yet.
    EXPECT_FALSE(QFileInfo::exists(shelf->folder()));
    ClipboardSnapshot link;
    link.urls = {QUrl("https://example.org/a b?x=1&y=<2>")};
    ASSERT_TRUE(shelf->addContents(link));
    const QByteArray webloc = read(shelf->items().front().path());
    EXPECT_TRUE(webloc.contains("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""));
    EXPECT_TRUE(webloc.contains("<key>URL</key>"));
    // Two escapings apply in turn: URL encoding makes the space %20 and <2> %3C2%3E, then XML
    // escaping makes the ampersand &amp;.
    EXPECT_TRUE(webloc.contains("<string>https://example.org/a%20b?x=1&amp;y=%3C2%3E</string>")) << webloc.constData();

    ClipboardSnapshot text;
    text.text = QString::fromUtf8("grüße");
    ASSERT_TRUE(shelf->addContents(text));
    // The literal is split before "e" because a hex escape takes in every hex digit that follows,
    // and e is one.
    EXPECT_EQ(read(shelf->items().front().path()), QByteArray("gr\xc3\xbc\xc3\x9f" "e"));

    ClipboardSnapshot image;
    // No imageType is given here; the bytes alone are enough.
    image.imageData = pngBytes();
    ASSERT_TRUE(shelf->addContents(image));
    EXPECT_EQ(QImage(shelf->items().front().path()).size(), QSize(3, 2));

    // Private to the user, in a private folder.
    struct stat file, folder;
    ASSERT_EQ(::stat(QFile::encodeName(shelf->items().front().path()).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(shelf->folder()).constData(), &folder), 0);
    // The mask strips the file type bits, leaving the permissions: read and write for the owner on
    // the file, plus search on the folder.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST(ClipboardSnapshot, CopiesWhatTheMimeDataOffers) {
    QMimeData mime;
    mime.setUrls({QUrl("https://example.org"), QUrl::fromLocalFile("/tmp/x.txt")});
    mime.setText("words");
    mime.setData("image/png", "not really png");
    const auto snapshot = ClipboardSnapshot::fromMimeData(mime);
    // urls keeps both entries, whereas fileUrls holds just the local one.
    EXPECT_EQ(snapshot.urls.size(), 2);
    EXPECT_EQ(snapshot.fileUrls, QList<QUrl>{QUrl::fromLocalFile("/tmp/x.txt")});
    EXPECT_EQ(snapshot.text, QString("words"));
    EXPECT_EQ(snapshot.imageType, "image/png");
    EXPECT_TRUE(snapshot.types.contains("text/uri-list"));

    QMimeData inProcess;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    // This stores a QImage object and no encoded bytes, so the snapshot has to encode the picture
    // itself.
    inProcess.setImageData(image);
    const auto encoded = ClipboardSnapshot::fromMimeData(inProcess);
    EXPECT_EQ(QImage::fromData(encoded.imageData).size(), QSize(2, 2));
    EXPECT_FALSE(encoded.text.has_value());
}

// File managers drop and copy their files under lists of their own making:
// PCManFM ends its uri-list with a NUL byte, and GNOME's list names the
// operation on its first line.
TEST_F(DropCascade, AFileManagersListAddsTheFilesItNames) {
    const QString a = userFile("docs/a.txt"), b = userFile("docs/b.txt");
    const QByteArray lines = url(a).toEncoded() + "\r\n" + url(b).toEncoded();
    struct Case {
        const char* name;
        const char* type;
        QByteArray bytes;
    };
    // The length of 3 is spelled out because a QByteArray made from a plain literal would stop at
    // the NUL. The second list begins with "copy", which must not be taken for a file.
    const Case cases[] = {
        {"uri-list ended by NUL", "text/uri-list", lines + QByteArray("\r\n\0", 3)},
        {"GNOME's list only", "x-special/gnome-copied-files", "copy\n" + lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        mime.setData(c.type, c.bytes);
        const auto snapshot = ClipboardSnapshot::fromMimeData(mime);
        EXPECT_EQ(snapshot.fileUrls, (QList<QUrl>{url(a), url(b)}));
        EXPECT_TRUE(shelf->addContents(snapshot));
        EXPECT_EQ(itemNames(), (QStringList{"b.txt", "a.txt"}));
        EXPECT_TRUE(madeFiles().isEmpty());
        // A copy, since remove() changes the shelf during the loop. Emptying it keeps the next
        // case's files from being rejected as duplicates.
        const auto added = shelf->items();
        for (const auto& item : added) shelf->remove(item.id);
    }
}

// Toolkits offer text under other names than Qt's "text/plain": GTK 4 only
// as "text/plain;charset=utf-8", X11 clients as UTF8_STRING, and any plain
// text may name its character set.
TEST_F(DropCascade, TextOfferedUnderAnyPlainTextTypeIsTakenInItsCharset) {
    struct Case {
        const char* type;
        QByteArray bytes;
        QString text;
    };
    // The UTF-16LE bytes contain NULs, so their length of 4 is given explicitly; each letter takes
    // two bytes, low byte first.
    const Case cases[] = {
        {"text/plain;charset=utf-8", "caf\xc3\xa9 from GTK 4", QStringLiteral("caf\u00e9 from GTK 4")},
        {"UTF8_STRING", "caf\xc3\xa9 from X11", QStringLiteral("caf\u00e9 from X11")},
        {"text/plain; charset=\"ISO-8859-1\"", "caf\xe9 in Latin-1", QStringLiteral("caf\u00e9 in Latin-1")},
        {"text/plain;charset=UTF-16LE", QByteArray("h\0i\0", 4), QStringLiteral("hi")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QMimeData mime;
        mime.setData(c.type, c.bytes);
        // Makes sure Qt itself reports no text for this type, so the snapshot must find it by
        // looking through the offered formats.
        ASSERT_FALSE(mime.hasText());
        const auto snapshot = ClipboardSnapshot::fromMimeData(mime);
        EXPECT_EQ(snapshot.text, c.text);
        const auto before = madeFiles();
        ASSERT_TRUE(shelf->addContents(snapshot));
        // Compared with the count before, because files made by earlier cases stay in the folder.
        ASSERT_EQ(madeFiles().size(), before.size() + 1);
        // The made file is UTF-8 whatever charset came in: the Latin-1 byte E9 is written as C3
        // A9.
        EXPECT_EQ(QString::fromUtf8(read(shelf->items().front().path())), c.text);
    }
    QMimeData other;
    other.setData("text/html", "<b>not plain</b>");
    EXPECT_FALSE(ClipboardSnapshot::fromMimeData(other).text);
}

} // namespace
} // namespace tw::test
