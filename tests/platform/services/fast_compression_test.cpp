#include "platform/services/fast_compression.h"

#include "support/pdf_streams.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using pdf_streams::Level;

// A two-page PDF with a line of text on each, written on this thread; the level of each page.
QList<Level> writtenPageLevels(const QString& path)
{
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("A line of text on the first page"));
        writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("A line of text on the second page"));
    }
    return pdf_streams::pageStreamLevels(path);
}

// Pages written while this thread holds a scope are compressed at the fastest level; pages
// written without one, or while only another thread holds one, keep the default; nested scopes
// hold until the outermost ends.
TEST(FastCompression, PagesWrittenInAScopeOnThisThreadAreCompressedFastest)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
    const QList<Level> defaults{Level::Default, Level::Default};
    const QList<Level> fastest{Level::Fastest, Level::Fastest};

    EXPECT_FALSE(FastCompression::onThisThread());
    EXPECT_EQ(writtenPageLevels(pdf), defaults);
    {
        const FastCompression::Scope outer;
        {
            const FastCompression::Scope inner;
            EXPECT_EQ(writtenPageLevels(pdf), fastest);
        }
        EXPECT_TRUE(FastCompression::onThisThread());
        EXPECT_EQ(writtenPageLevels(pdf), fastest) << "the outer scope still holds";
    }
    EXPECT_FALSE(FastCompression::onThisThread());
    EXPECT_EQ(writtenPageLevels(pdf), defaults);

    // Another thread's scope is its own.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool written = false;
    std::thread other([&] {
        const FastCompression::Scope scope;
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return written; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    EXPECT_EQ(writtenPageLevels(pdf), defaults);
    {
        const std::lock_guard lock(mutex);
        written = true;
    }
    changed.notify_all();
    other.join();
}

} // namespace
