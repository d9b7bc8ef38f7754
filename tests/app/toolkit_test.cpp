// The toolkit layer: application title, boxes around the end request,
// guarded dispatch and the loop timer.

#include "app/toolkit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <optional>
#include <stdexcept>

#include "app/loop_timer.h"

using kv517::app::BoxKind;
using kv517::app::BoxShown;
using kv517::app::LoopTimer;
using kv517::app::Toolkit;

TEST(Toolkit, TitleFromProgramPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/kv517", "kv517"},
        {"/opt/KV517.EXE", "Kv517"},
        {"/x/MyLogger.bin", "Mylogger"},
        {"/x/y/kv517.tar.gz", "kv517.tar"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(Toolkit::titleFromProgramPath(QString::fromLatin1(path)).toStdString(), title)
            << path;
}

TEST(Toolkit, BoxesAfterTheEndRequestCloseAtOnce) {
    std::optional<kv517::app::ScopedEndRequest> endRequest(std::in_place);
    std::vector<BoxShown> boxes;
    const kv517::app::ScopedBoxHandler handler([&boxes](const BoxShown& b) { boxes.push_back(b); });
    Toolkit::showMessage(QStringLiteral("first"));
    Toolkit::requestEnd();
    Toolkit::showMessage(QStringLiteral("second"));
    Toolkit::dispatch([] { throw std::runtime_error("Range check error"); });
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[0].waited);
    EXPECT_FALSE(boxes[1].waited);
    EXPECT_EQ(boxes[2].kind, BoxKind::Error);
    EXPECT_EQ(boxes[2].text.toStdString(), "Range check error.");
    EXPECT_TRUE(Toolkit::endRequested());
    endRequest.reset();
    // The queued exit must not reach a loop that runs once the request is withdrawn.
    QTimer::singleShot(50, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7);
}

TEST(Toolkit, EndRequestBeforeTheLoopEndsItAsSoonAsItRuns) {
    const kv517::app::ScopedEndRequest endRequest;
    Toolkit::requestEnd();
    QTimer::singleShot(2000,
                       [] { QCoreApplication::exit(3); });  // a lost request would wait for this
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(LoopTimer, StartsEnabledAtOneSecond) {
    LoopTimer t;
    EXPECT_TRUE(t.enabled());
    EXPECT_EQ(t.interval(), 1000);
    EXPECT_TRUE(t.ticking());
}

TEST(LoopTimer, IntervalZeroGivesNoTicks) {
    LoopTimer t;
    t.setInterval(0);
    EXPECT_TRUE(t.enabled());
    EXPECT_FALSE(t.ticking());
    t.setEnabled(false);
    t.setEnabled(true);
    EXPECT_FALSE(t.ticking());
    t.setInterval(20000);
    EXPECT_TRUE(t.ticking());
}

TEST(LoopTimer, EnablingRestartsTheCountdown) {
    LoopTimer t;
    t.setInterval(60000);
    t.setEnabled(false);
    EXPECT_FALSE(t.ticking());
    t.setEnabled(true);
    EXPECT_TRUE(t.ticking());
    EXPECT_EQ(t.interval(), 60000);
    // A real timer: a loaded machine may take a few seconds to get here.
    EXPECT_GT(t.remainingTime(), 60000 - 5000);
}
