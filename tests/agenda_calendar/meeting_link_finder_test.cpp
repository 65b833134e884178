/*
 * Checks how MeetingLinkFinder picks a meeting's address out of free text, and which addresses may
 * be opened. find takes a list of optional texts and tries them in order, looking in each for an
 * application link first and a web link second. isOpenable judges a finished URL separately, by
 * its scheme.
 */
#include "agenda/meeting_link_finder.h"

#include <gtest/gtest.h>

using namespace tw;

TEST(MeetingLinkFinderTest, FindsTheLinkOfOneText) {
    struct Case {
        const char* text;
        const char* link; // empty: none
    };
    const Case cases[] = {
        {"Join https://zoom.us/j/123456789 from a browser", "https://zoom.us/j/123456789"},
        {"Web https://zoom.us/j/1 or app zoommtg://zoom.us/join?confno=1", "zoommtg://zoom.us/join?confno=1"},
        {"msteams://teams.microsoft.com/l/meetup-join/abc", "msteams://teams.microsoft.com/l/meetup-join/abc"},
        {"zoomus://zoom.us/join?confno=9.", "zoomus://zoom.us/join?confno=9"},
        {"Company call: https://acme.zoom.us/j/42?pwd=x", "https://acme.zoom.us/j/42?pwd=x"},
        {"https://meet.google.com/abc-defg-hij.", "https://meet.google.com/abc-defg-hij"},
        {"(see https://teams.microsoft.com/l/meetup-join/19)", "https://teams.microsoft.com/l/meetup-join/19"},
        {"HTTPS://MEET.JIT.SI/Standup", "HTTPS://MEET.JIT.SI/Standup"},
        {"Room: whereby.com/tarnwick", "http://whereby.com/tarnwick"},
        {"<a href=\"https://app.gather.town/app/x\">office</a>", "https://app.gather.town/app/x"},
        {"Join:https://teams.live.com/meet/9", "https://teams.live.com/meet/9"},
        {"https://notzoom.us/j/1", ""},
        {"https://zoom.us.evil.example/j/1", ""},
        {"Mail anna@zoom.us for the link", ""},
        {"ftp://zoom.us/j/1", ""},
        {"javascript://zoom.us/%0aalert(1)", ""},
        {"https://example.com/meeting", ""},
        {"Room 4.12, second floor", ""},
    };
    for (const Case& c : cases) {
        const auto found = MeetingLinkFinder::find({QString::fromUtf8(c.text)});
        const QString expected = QString::fromUtf8(c.link);
        if (expected.isEmpty()) {
            // The message reads `found` only when the check fails, which is when it holds a value.
            EXPECT_FALSE(found) << c.text << " gave " << found->toString().toStdString();
        } else {
            // Must stop the test when nothing was found, since the next line dereferences the
            // result.
            ASSERT_TRUE(found) << c.text;
            EXPECT_EQ(*found, QUrl(expected)) << c.text;
        }
    }
}

TEST(MeetingLinkFinderTest, TriesTheTextsInOrderAndSkipsAbsentOnes) {
    const auto fromUrl = MeetingLinkFinder::find({QString("https://zoom.us/j/1"), QString("https://meet.google.com/x"),
                                                  QString("https://whereby.com/y")});
    EXPECT_EQ(fromUrl, QUrl("https://zoom.us/j/1"));

    // An absent text, an empty one and one without a link are all passed over until the fourth
    // gives a result.
    const auto fromNotes = MeetingLinkFinder::find(
        {std::nullopt, QString(""), QString("Room 4"), QString("Dial in: https://bluejeans.com/5")});
    EXPECT_EQ(fromNotes, QUrl("https://bluejeans.com/5"));

    EXPECT_FALSE(MeetingLinkFinder::find({std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(MeetingLinkFinder::find({}));
}

TEST(MeetingLinkFinderTest, AnAppLinkThatIsNoAddressEndsTheSearchOfItsText) {
    // The app link wins over the web link of the same text, even when broken.
    EXPECT_FALSE(MeetingLinkFinder::find({QString("zoommtg://%zz https://zoom.us/j/1")}));
    // The broken link ends the search of its own text alone, so the second text is still tried.
    EXPECT_EQ(MeetingLinkFinder::find({QString("zoommtg://%zz"), QString("https://zoom.us/j/2")}),
              QUrl("https://zoom.us/j/2"));
}

TEST(MeetingLinkFinderTest, OnlyWebAndMeetingSchemesAreOpenable) {
    for (const char* url : {"https://zoom.us/j/1", "http://meet.jit.si/a", "zoommtg://zoom.us/join", "msteams://x/y",
                            "zoomus://zoom.us/join"}) {
        EXPECT_TRUE(MeetingLinkFinder::isOpenable(QUrl(url))) << url;
    }
    // Only listed schemes pass, so an unfamiliar one is refused like the rest, and so is an empty
    // address, which has no scheme.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ssh://host", "", "x-scheme-handler://a"}) {
        EXPECT_FALSE(MeetingLinkFinder::isOpenable(QUrl(url))) << url;
    }
}
