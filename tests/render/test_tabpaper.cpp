// Tab paper on render contexts of the installed Q8450N: captures defined as user streams, the "TABPROC"
// stream at a sheet's end, the "TABPROCPOST" page on the last BeginPage's tray, the replay brackets, the
// hooks that only a tab-paper kind of 0 or 1 runs, and brackets an application leaves open.
#include <cstring>
#include <string>
#include <vector>

#include "context_fixture.hpp"
#include "pclxl/xlpage.h"
#include "render/compose.h"
#include "render/tabpaper.h"

namespace {

using namespace rendertest;

class TabPaperTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        kind_ = RdGetCmnDevCap()->Feature.nPPS_TabPaperSetting;
    }
    void TearDown() override {
        if (pdev_ != nullptr) {
            RdEndTabBrackets(pdev_);
        }
        ContextTest::TearDown();
    }
    // A variant of the description's tab-paper kind.
    void SetKind(INT kind) { RdGetCmnDevCap()->Feature.nPPS_TabPaperSetting = kind; }
    void Flags(DWORD defined, DWORD pending, DWORD post, DWORD keep) {
        RdSetTabFlag(pdev_, RDTAB_PROC_DEFINED, defined);
        RdSetTabFlag(pdev_, RDTAB_PROC_PENDING, pending);
        RdSetTabFlag(pdev_, RDTAB_POST_PENDING, post);
        RdSetTabFlag(pdev_, RDTAB_POST_REPLAY, keep);
    }
    // Something drawn: one operator.
    void Draw() { XlWriteSetPageDefaultCTM(pdev_); }
    INT kind_ = 0;
};

TEST_F(TabPaperTest, ACaptureBecomesAStreamBetweenItsPushAndPop) {
    ASSERT_TRUE(RdBeginTabCapture(pdev_));
    EXPECT_NE(pdev_->Xl.pPageStore, out_);
    EXPECT_FALSE(RdBeginTabCapture(pdev_)); // one at a time
    Draw();
    ASSERT_TRUE(RdEndTabCapture(pdev_, "TABPROC"));
    EXPECT_EQ(pdev_->Xl.pPageStore, out_);
    EXPECT_EQ(pdev_->Xl.bCapture, 1u);
    EXPECT_EQ(RdGetTabSavedStore(pdev_), nullptr);
    EXPECT_EQ(RdGetTabSavedCapture(pdev_), 0u);
    xldec::Result r;
    std::vector<std::string> expected = {"PushGS", "BeginStream TABPROC", "ReadStream", "EndStream", "PopGS"};
    EXPECT_EQ(Written(&r), expected);
    ASSERT_EQ(r.streams.size(), 1u);
    EXPECT_EQ(r.streams[0].name, "TABPROC");
    ASSERT_EQ(r.streams[0].ops.size(), 1u);
    EXPECT_EQ(r.streams[0].ops[0].name, "SetPageDefaultCTM");
    // An end without a capture, or with an empty name (which still ends the capture and pops).
    EXPECT_FALSE(RdEndTabCapture(pdev_, "TABPROC"));
    EXPECT_TRUE(Written().empty());
    ASSERT_TRUE(RdBeginTabCapture(pdev_));
    Draw();
    EXPECT_FALSE(RdEndTabCapture(pdev_, ""));
    EXPECT_EQ(pdev_->Xl.pPageStore, out_);
    std::vector<std::string> popped = {"PushGS", "PopGS"};
    EXPECT_EQ(Written(), popped);
}

TEST_F(TabPaperTest, TheTabStreamRunsOnlyWhenDefinedAndPending) {
    struct Case {
        DWORD defined, pending;
        bool runs;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        Flags(c.defined, c.pending, 0, 0);
        RdFlushTabProc(pdev_);
        std::vector<std::string> ran = {"ExecStream TABPROC", "RemoveStream TABPROC"};
        EXPECT_EQ(Written(), c.runs ? ran : std::vector<std::string>{}) << c.defined << c.pending;
        EXPECT_EQ(RdGetTabFlag(pdev_, RDTAB_PROC_DEFINED), c.runs ? 0u : c.defined);
        EXPECT_EQ(RdGetTabFlag(pdev_, RDTAB_PROC_PENDING), c.runs ? 0u : c.pending);
    }
}

TEST_F(TabPaperTest, ThePostPageTakesTheLastBeginPageAndCountsNoSide) {
    // A BeginPage keeps the tray it was written with as the last one.
    OEMDEV* o = Oem();
    const SHORT jobTray = 257; // "Tray 1"
    const SHORT other = 258;   // "Tray 2"
    o->nDefaultSource = other;
    XlBeginPage(pdev_);
    Written();
    ASSERT_EQ(pdev_->Xl.sLastTray, other);
    xldec::Result r;
    // The job says the other tray now; the last BeginPage went to the job's tray.
    pdev_->Xl.sLastTray = jobTray;
    pdev_->Xl.wLastCopies = 2;
    pdev_->Xl.lPageSides = 5;
    const SHORT media = o->nMediaType;
    Flags(0, 0, 1, 0);
    RdEmitTabProcPost(pdev_);
    std::vector<std::string> names = Written(&r);
    std::vector<std::string> expected = {"ExecStream TABPROCPOST", "RemoveStream TABPROCPOST", "EndPage"};
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "BeginPage");
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), expected);
    EXPECT_EQ(pdev_->Xl.sLastTray, jobTray); // the post page went to the last BeginPage's tray
    EXPECT_EQ(pdev_->Xl.lPageSides, 5);
    EXPECT_EQ(RdGetTabFlag(pdev_, RDTAB_POST_PENDING), 0u);
    EXPECT_EQ(pdev_->Xl.bNoClip, 0u);
    // The job's settings are its own again.
    EXPECT_EQ(o->nDefaultSource, other);
    EXPECT_EQ(o->nMediaType, media);
    // Not pending: nothing.
    RdEmitTabProcPost(pdev_);
    EXPECT_TRUE(Written().empty());
}

TEST_F(TabPaperTest, AReplayBracketWritesItsPageAtOnceOrKeepsItForTheNextSheet) {
    EXPECT_FALSE(RdEndTabReplay(pdev_)); // no bracket open
    pdev_->Xl.lPageSides = 3;
    ASSERT_TRUE(RdBeginTabReplay(pdev_));
    EXPECT_EQ(pdev_->Xl.bNoClip, 1u);
    Draw();
    ASSERT_TRUE(RdEndTabReplay(pdev_));
    std::vector<std::string> names = Written();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "BeginPage");
    EXPECT_EQ(names.back(), "EndPage");
    EXPECT_EQ(pdev_->Xl.lPageSides, 3); // the side counter is put back
    EXPECT_EQ(pdev_->Xl.bNoClip, 0u);
    // Kept: nothing is written until the next sheet asks for it.
    Flags(0, 0, 0, 1);
    ASSERT_TRUE(RdBeginTabReplay(pdev_));
    Draw();
    ASSERT_TRUE(RdEndTabReplay(pdev_));
    EXPECT_EQ(pdev_->Xl.pPageStore, out_);
    EXPECT_TRUE(Written().empty());
    ASSERT_NE(RdGetTabSavedStore(pdev_), nullptr);
    EXPECT_FALSE(RdBeginTabReplay(pdev_)); // the kept page waits
    EXPECT_FALSE(RdBeginTabCapture(pdev_));
    RdReplayTabPost(pdev_);
    names = Written();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "BeginPage");
    EXPECT_EQ(names[names.size() - 2], "SetPageDefaultCTM");
    EXPECT_EQ(names.back(), "EndPage");
    EXPECT_EQ(RdGetTabSavedStore(pdev_), nullptr);
    EXPECT_EQ(RdGetTabFlag(pdev_, RDTAB_POST_REPLAY), 0u);
    RdReplayTabPost(pdev_); // once
    EXPECT_TRUE(Written().empty());
}

TEST_F(TabPaperTest, HooksRunOnlyForTabPaperKindsZeroAndOne) {
    EXPECT_EQ(kind_, 2); // the Q8450N's "TYPE2"
    RDPAGESETUP setup{};
    struct Case {
        INT kind;
        BYTE mark;
        std::vector<std::string> written;
    } cases[] = {
        {2, 1, {}},
        {2, 0, {}},
        {0, 1, {"ExecStream TABPROC", "RemoveStream TABPROC"}},
        {1, 1, {"ExecStream TABPROC", "RemoveStream TABPROC"}},
        {1, 255, {}},
        {3, 1, {}},
    };
    for (const Case& c : cases) {
        SetKind(c.kind);
        Flags(1, 1, 0, 0);
        setup.bTabMark = c.mark;
        RdTabProcHook(pdev_, &setup);
        EXPECT_EQ(Written(), c.written) << c.kind << "/" << int(c.mark);
    }
    // The post hook: a page for mark 0 only.
    SetKind(1);
    for (BYTE mark : {1, 255, 0}) {
        Flags(0, 0, 1, 0);
        setup.bTabMark = mark;
        RdTabProcPostHook(pdev_, &setup);
        std::vector<std::string> names = Written();
        EXPECT_EQ(!names.empty(), mark == 0) << int(mark);
    }
    SetKind(kind_);
}

TEST_F(TabPaperTest, ReplayedSheetsRunTheirTabStreamsByTheirMarks) {
    // Three pages without bytes of their own, marked 1 ("TABPROC" at its end), 0 (the post page after it)
    // and 255 (neither).
    PAGESTORE* store = RdCreatePageStore(2, PAGESTORE_MEMORY);
    ASSERT_NE(store, nullptr);
    RDPAGESETUP setup{};
    RdPageSetupFromDevmode(Oem(), &setup);
    setup.nDuplex = 1;
    PAGEREC records[3];
    const BYTE marks[3] = {1, 0, 255};
    for (int i = 0; i < 3; ++i) {
        setup.bTabMark = marks[i];
        RdFillPageRecord(&records[i], static_cast<DWORD>(i + 1), store, 0, 0, &setup);
    }
    pdev_->Xl.pPageRecords = records;
    pdev_->Xl.cPageRecords = 3;
    Oem()->nDuplex = 1;
    std::vector<BYTE> buffer(PAGESTORE_CHUNK);
    auto frames = [this]() {
        std::vector<std::string> out;
        for (const std::string& op : Written()) {
            if (op == "BeginPage" || op == "EndPage" || op.rfind("ExecStream", 0) == 0) {
                out.push_back(op);
            }
        }
        return out;
    };
    struct Case {
        INT kind;
        std::vector<std::string> frames;
    } cases[] = {
        {1,
         {"BeginPage", "ExecStream TABPROC", "EndPage", "BeginPage", "EndPage", "BeginPage",
          "ExecStream TABPROCPOST", "EndPage", "BeginPage", "EndPage"}},
        {2, {"BeginPage", "EndPage", "BeginPage", "EndPage", "BeginPage", "EndPage"}},
    };
    for (const Case& c : cases) {
        SetKind(c.kind);
        Flags(1, 1, 1, 0);
        pdev_->Xl.lPageSides = 0;
        pdev_->Xl.bCapture = 1; // the writer's output into the test's store (composition ends it)
        ASSERT_TRUE(RdComposeSheets(pdev_, buffer.data(), PAGESTORE_CHUNK, 1, 0, 3));
        EXPECT_EQ(frames(), c.frames) << c.kind;
        // Three simplex sides; the post page is none.
        EXPECT_EQ(pdev_->Xl.lPageSides, 6) << c.kind;
    }
    SetKind(kind_);
    pdev_->Xl.pPageRecords = nullptr;
    pdev_->Xl.cPageRecords = 0;
    RdDestroyPageStore(store);
}

TEST_F(TabPaperTest, BracketsLeftOpenEndWithTheJob) {
    ASSERT_TRUE(RdBeginTabCapture(pdev_));
    Draw();
    RdEndTabBrackets(pdev_);
    EXPECT_EQ(pdev_->Xl.pPageStore, out_);
    std::vector<std::string> popped = {"PushGS", "PopGS"};
    EXPECT_EQ(Written(), popped);
    // A kept page that no sheet followed is freed; a replay bracket left open is ended.
    Flags(0, 0, 0, 1);
    ASSERT_TRUE(RdBeginTabReplay(pdev_));
    ASSERT_TRUE(RdEndTabReplay(pdev_));
    RdEndTabBrackets(pdev_);
    EXPECT_EQ(RdGetTabSavedStore(pdev_), nullptr);
    ASSERT_TRUE(RdBeginTabReplay(pdev_));
    RdEndTabBrackets(pdev_);
    EXPECT_EQ(pdev_->Xl.pPageStore, out_);
    Flags(0, 0, 0, 0);
    ASSERT_TRUE(RdBeginTabReplay(pdev_));
    RdEndTabBrackets(pdev_);
    std::vector<std::string> names = Written();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "EndPage");
    EXPECT_EQ(RdGetTabSavedCapture(pdev_), 0u);
}

} // namespace
