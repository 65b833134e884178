/*
 * Plays drags against NotchDropTarget in the order a drag takes: entered, updated, prepare,
 * perform, then concluded, or exited when it leaves. The shelf setting decides whether a copy is
 * offered, and a recording handler shows which steps reach the notch and what content arrives with
 * the drop.
 */
#include "shelf/clipboard_snapshot.h"
#include "shell/notch_drag_handling.h"
#include "shell/notch_drop_target.h"
#include "shell_fixture.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tw;

namespace {

struct RecordingHandler : NotchDragHandling {
    void dragDidEnter() override { calls << "enter"; }
    // The value of take comes back as the result of perform(), so one fixture can play both an
    // accepting and a refusing notch.
    bool dragDidDrop(const ClipboardSnapshot& content) override {
        calls << "drop";
        dropped = content;
        return take;
    }
    void dragDidEnd() override { calls << "end"; }
    QStringList calls;
    ClipboardSnapshot dropped;
    bool take = true;
};

class NotchDropTargetTest : public test::ShellFixture {
protected:
    RecordingHandler handler;
    NotchDropTarget target{settings, &handler};
};

TEST_F(NotchDropTargetTest, WithTheShelfOnADropIsCopiedAndHandedOver) {
    EXPECT_EQ(target.entered({"text/uri-list", "text/plain"}), Qt::CopyAction);
    EXPECT_TRUE(log().contains(R"(entered, shelf=true types=["text/uri-list", "text/plain"])"));
    EXPECT_EQ(target.updated(), Qt::CopyAction);
    EXPECT_TRUE(target.prepare());

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/report.pdf")});
    EXPECT_TRUE(target.perform(mime));
    target.concluded();
    EXPECT_EQ(handler.calls, (QStringList{"enter", "drop", "end"}));
    EXPECT_EQ(handler.dropped.fileUrls, (QList<QUrl>{QUrl::fromLocalFile("/tmp/report.pdf")}));
    EXPECT_TRUE(log().contains("performDragOperation accepted=true"));

    handler.take = false;
    EXPECT_FALSE(target.perform(mime));
    EXPECT_TRUE(log().contains("performDragOperation accepted=false"));
}

TEST_F(NotchDropTargetTest, WithTheShelfOffNothingIsOfferedOrOpened) {
    settings.set(key::shelfEnabled, false);
    EXPECT_EQ(target.entered({"text/plain"}), Qt::IgnoreAction);
    EXPECT_TRUE(log().contains("entered, shelf=false types="));
    EXPECT_EQ(target.updated(), Qt::IgnoreAction);
    EXPECT_FALSE(target.prepare());
    // Leaving reports an end although no enter was reported, so a handler must tolerate an end on
    // its own.
    target.exited();
    EXPECT_EQ(handler.calls, (QStringList{"end"}));
}

TEST_F(NotchDropTargetTest, WithoutAHandlerADropIsRefused) {
    target.setHandler(nullptr);
    // The offer follows the shelf setting, not the handler; without a handler the refusal comes at
    // perform().
    EXPECT_EQ(target.entered({"text/plain"}), Qt::CopyAction);
    QMimeData mime;
    mime.setText("hello");
    EXPECT_FALSE(target.perform(mime));
    target.exited();
    EXPECT_TRUE(handler.calls.isEmpty());
}

} // namespace
