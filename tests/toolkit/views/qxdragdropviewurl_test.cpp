/*
 * Drives a QXDragDropViewUrl through simulated drag entries, leaves and drops from the drag_events
 * helpers. It checks which data the view accepts, which drop action it answers with, its
 * highlight, and what it publishes through myUrlPathDroppedChanged. Every test shares one fixture:
 * the view lives in a parent window, the copy-as-link setting starts off, and a signal spy counts
 * each publication. Entering alone never publishes; only a drop whose data still passes the check
 * sets myUrlPathDropped and emits.
 */
#include "toolkit/views/qxdragdropviewurl.h"

#include "support/drag_events.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace drag_events;

// All three actions are offered, so a URL-list source that allows linking can be answered with a
// link.
constexpr Qt::DropActions kAll = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
constexpr Qt::DropActions kCopyOnly = Qt::CopyAction;

class DragDropViewUrlTest : public ::testing::Test {
protected:
    // Every test starts with copy-only sources refused for URL lists, whatever the view's default;
    // the last test turns the setting on.
    DragDropViewUrlTest() { view.setTreatsCopyOnlyAsLink(false); }

    QWidget window;
    QXDragDropViewUrl view{&window};
    // Declared after the view so it connects to a constructed object; its count is the number of
    // publications so far in the test.
    QSignalSpy published{&view, &QXDragDropViewUrl::myUrlPathDroppedChanged};
};

TEST_F(DragDropViewUrlTest, EnteringAcceptsOnlyHttpAddressesWithTheRightOperation)
{
    struct Case {
        const char* label;
        std::unique_ptr<QMimeData> data;
        Qt::DropActions offered;
        bool accepted;
    };
    // Only http passes: https, a capitalised scheme, files, other schemes and data with neither
    // URLs nor text are refused. A URL list needs the link action to be offered, while plain text
    // needs copy.
    Case cases[] = {
        {"url, link allowed", uriList("http://example.com/a?b=1\r\n"), kAll, true},
        {"url, https", uriList("https://example.com/\r\n"), kAll, false},
        {"text, scheme in capitals", text("HTTP://example.com/"), kAll, false},
        {"url, file", files({"/tmp/a.txt"}), kAll, false},
        {"url, link not allowed", uriList("http://example.com/\r\n"), kCopyOnly, false},
        {"text, copy allowed", text("http://example.com/x"), kCopyOnly, true},
        {"text, copy not allowed", text("http://example.com/x"), Qt::LinkAction, false},
        {"text, other scheme", text("ftp://example.com/"), kAll, false},
        {"nothing readable", std::make_unique<QMimeData>(), kAll, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Answer answer = enter(&view, c.data.get(), c.offered);
        EXPECT_EQ(answer.accepted, c.accepted);
        EXPECT_EQ(view.hilited(), c.accepted);
        if (c.accepted) {
            // The answer is link when link is offered and copy otherwise, so the first case
            // answers link and "text, copy allowed" answers copy.
            EXPECT_EQ(answer.action, c.offered & Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
        }
        // Leaving removes the highlight, so each case starts unhighlighted whatever the previous
        // one did.
        leave(&view);
        EXPECT_FALSE(view.hilited());
    }
    EXPECT_EQ(published.count(), 0);
}

TEST_F(DragDropViewUrlTest, DropPublishesTheAddressUnchanged)
{
    // The comment line is skipped and only the first address is published, with its tilde, plus
    // sign and query kept exactly as given.
    const auto url = uriList("# a comment line\r\nhttp://example.com/~user?q=A+B\r\nhttp://second/\r\n");
    ASSERT_TRUE(enter(&view, url.get(), kAll).accepted);
    const Answer answer = drop(&view, url.get(), kAll);
    EXPECT_TRUE(answer.accepted);
    EXPECT_FALSE(view.hilited());
    ASSERT_EQ(published.count(), 1);
    EXPECT_EQ(view.myUrlPathDropped(), "http://example.com/~user?q=A+B");
    EXPECT_EQ(published.at(0).at(0).toString(), view.myUrlPathDropped());

    // The same address again tells the observers again; plain text publishes the whole text.
    enter(&view, url.get(), kAll);
    // Dropping the same address again emits again, so the count reaches two although the value did
    // not change.
    drop(&view, url.get(), kAll);
    EXPECT_EQ(published.count(), 2);
    const auto words = text("http://example.org/path with words");
    enter(&view, words.get(), kCopyOnly);
    drop(&view, words.get(), kCopyOnly);
    EXPECT_EQ(view.myUrlPathDropped(), "http://example.org/path with words");
}

// The address is checked again at the drop: data that changed after an accepted entry
// publishes nothing that the entry would have refused.
TEST_F(DragDropViewUrlTest, DropChecksTheAddressAgain)
{
    // Each bad text replaces the data between an accepted entry and the drop. The drop still
    // answers accepted but publishes nothing, and the count at the end covers all these cases
    // together.
    for (const char* bad : {"javascript:alert(1)", "https://example.com/", "http://a\nb",
                            "http://tab\there", ""}) {
        const auto data = text("http://example.com/");
        ASSERT_TRUE(enter(&view, data.get(), kAll).accepted);
        data->setText(QString::fromUtf8(bad));
        EXPECT_TRUE(drop(&view, data.get(), kAll).accepted) << bad;
    }
    const auto data = uriList("http://example.com/\r\n");
    ASSERT_TRUE(enter(&view, data.get(), kAll).accepted);
    // A file URL replaces the http one after the entry was accepted.
    data->setUrls({QUrl("file:///etc/passwd")});
    drop(&view, data.get(), kAll);
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(view.myUrlPathDropped().isEmpty());
}

TEST_F(DragDropViewUrlTest, CopyOnlySourceCountsAsLinkWhereTheSystemOffersNoLink)
{
    const auto url = uriList("http://example.com/\r\n");
    EXPECT_FALSE(enter(&view, url.get(), kCopyOnly).accepted);
    // With the setting on, a copy offer stands in for a link, yet the answer is copy because no
    // link was offered.
    view.setTreatsCopyOnlyAsLink(true); // as under Wayland
    const Answer entered = enter(&view, url.get(), kCopyOnly | Qt::MoveAction);
    EXPECT_TRUE(entered.accepted);
    EXPECT_EQ(entered.action, Qt::CopyAction);
    drop(&view, url.get(), kCopyOnly | Qt::MoveAction);
    EXPECT_EQ(view.myUrlPathDropped(), "http://example.com/");
    // A source that offers only move is still refused.
    EXPECT_FALSE(enter(&view, url.get(), Qt::MoveAction).accepted);
}

} // namespace
