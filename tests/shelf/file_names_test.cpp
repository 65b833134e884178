/*
 * Checks the functions that turn free text into file names the shelf can use: cleaning a name,
 * finding one that is not taken, splitting off the extension, taking the last component of a path
 * and formatting a time. They are called directly, with no shelf and no files on disk. The table
 * tests stream their input into the failure message, since the loop's line alone would not say
 * which row failed.
 */
#include "shelf/shelf_names.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ShelfNames, Sanitised) {
    // The NUL goes in as a QChar because a plain C string literal would end at it, and the case
    // would shrink to "a".
    const QString nul = QString("a") + QChar(u'\0') + "b";
    // A slash or NUL becomes a hyphen, while names that cannot name a file give no value. The
    // limit is 255 bytes and the cut comes out of the stem: ".webloc" takes 7 bytes, so 248 of the
    // 300 letters stay.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"plain.txt", QString("plain.txt")},
        {"a/b/c.txt", QString("a-b-c.txt")},
        {nul, QString("a-b")},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
        {".hidden", QString(".hidden")},
        {QString(300, 'x') + ".webloc", QString(248, 'x') + ".webloc"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitizedFileName(in), out) << in.toStdString();

    // Multi-byte characters are never cut in half.
    const auto wide = sanitizedFileName(QString(200, QChar(0x00E9)) + ".txt");
    // Each é takes two bytes in UTF-8, so a limit counted in characters would let this name
    // through at 404 bytes. With 4 bytes for ".txt", 251 remain, which hold 125 whole letters: 254
    // bytes in all, hence "at most 255" and not an exact size.
    ASSERT_TRUE(wide);
    EXPECT_LE(wide->toUtf8().size(), 255);
    EXPECT_TRUE(wide->endsWith(".txt"));
    EXPECT_FALSE(wide->contains(QChar::ReplacementCharacter));
}

TEST(ShelfNames, FreeNamesCountFromTheFirstStem) {
    QSet<QString> taken{"Link.webloc", "Link 1.webloc", "notes", "notes 1"};
    // The set is captured by reference, so names inserted further down count as taken in later
    // calls.
    auto isTaken = [&](const QString& name) { return taken.contains(name); };
    EXPECT_EQ(freeFileName("Link.webloc", isTaken), "Link 2.webloc");
    EXPECT_EQ(freeFileName("notes", isTaken), "notes 2");
    EXPECT_EQ(freeFileName("archive.tar.gz", isTaken), "archive.tar.gz");
    taken.insert("archive.tar.gz");
    EXPECT_EQ(freeFileName("archive.tar.gz", isTaken), "archive.tar 1.gz");

    const QString longName = QString(260, 'x') + ".txt";
    // The cleaned name, 251 letters plus ".txt", already fills 255 bytes. The " 1" therefore has
    // to push two more letters out of the stem: 249 + 2 + 4 is 255 again.
    taken.insert(*sanitizedFileName(longName));
    const QString next = freeFileName(longName, isTaken);
    EXPECT_TRUE(next.endsWith(" 1.txt"));
    EXPECT_EQ(next.toUtf8().size(), 255);
}

// What a rename keeps and a free name counts before: the text after the last
// dot only when it is letters and digits.
TEST(ShelfNames, Extensions) {
    // Plus signs pass as well, as "main.c++" shows. A space or hyphen after the last dot means
    // there is no extension, and neither a leading nor a trailing dot starts one.
    const std::vector<std::pair<QString, QString>> cases{
        {"Report.pdf", "pdf"},        {"archive.tar.gz", "gz"}, {"mp3.MP3", "MP3"},  {"main.c++", "c++"},
        {".bashrc", ""},              {"notes", ""},            {"trailing.", ""},   {"..-..-evil", ""},
        {"v1.2 draft", ""},           {"a.b-c", ""},            {"photo.2024", "2024"}, {"caf\u00e9.\u00e9t\u00e9", "\u00e9t\u00e9"},
    };
    for (const auto& [name, extension] : cases) EXPECT_EQ(fileExtension(name), extension) << name.toStdString();
}

// An item's name: the last component of its path, trailing slashes aside.
TEST(ShelfNames, LastPathComponent) {
    const std::vector<std::pair<QString, QString>> cases{
        {"/home/u/Report.pdf", "Report.pdf"}, {"/home/u/Folder/", "Folder"}, {"/home/u/Folder//", "Folder"},
        {"relative", "relative"},             {"/", ""},                     {"//", ""},
        {"", ""},                             {"/top", "top"},               {"/a b/c d.txt", "c d.txt"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(lastPathComponent(path), name) << path.toStdString();
}

TEST(ShelfNames, Timestamp) {
    const QString text = timestampText(1769846709.0);
    // The time is 08:05:09 on 31 January in UTC. The pattern leaves the day, the hour and the tens
    // of minutes open because the text depends on the local zone: nine hours behind UTC it is
    // 23:05 on the 30th.
    EXPECT_TRUE(QRegularExpression("^2026-01-3[01] \\d\\d\\.\\d5\\.09$").match(text).hasMatch()) << text.toStdString();
}

} // namespace
} // namespace tw
