// The graphics-state cache keeps its own copies of brush, pen, palette and dash data. With each of those
// copies failing in turn, the stream written now is the same as without the failure, and only the value whose
// copy failed is written again the next time (its cache stays unset); nothing leaks.
#include <set>
#include <string>

#include <testkit/alloc_failure.hpp>

#include "fake_core.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"

namespace {

const BYTE kBrush[3] = {255, 0, 0};
const BYTE kPen[3] = {0, 0, 255};
const BYTE kPalette[2] = {0, 255};
const WORD kDash[2] = {60, 30};

void SetCachedState(RDPDEV* p) {
    XlWriteSetBrushSource(p, kBrush, 0, 0, 0, 1, FALSE);
    XlWriteSetPenSource(p, kPen, FALSE);
    XlWriteSetColorSpace(p, 1, kPalette, sizeof(kPalette));
    XlWriteSetLineDash(p, kDash, 2);
}

TEST_F(XlTest, EachFailedCacheCopyWritesOnlyItsValueAgain) {
    int total = 0;
    std::vector<BYTE> full;
    {
        testkit::FailNthAllocation counter(0);
        SetCachedState(pdev_);
        total = counter.Count();
    }
    full = Take();
    SetCachedState(pdev_);
    {
        xldec::Result r0 = TakeDecoded();
        ASSERT_TRUE(r0.ops.empty()) << "everything cached: " << r0.Listing();
    }
    ASSERT_EQ(total, 4) << "one copy per cached value";
    std::set<std::string> rewritten;
    for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE("copy " + std::to_string(n));
        XlWritePopGS(pdev_); // the printer's state is unknown again: every value is written
        Take();
        const size_t blocksBefore = winplat::LiveMemoryBlockCount();
        {
            testkit::FailNthAllocation fail(n);
            SetCachedState(pdev_);
            ASSERT_TRUE(fail.Failed());
        }
        EXPECT_EQ(winplat::LiveMemoryBlockCount(), blocksBefore + total - 1) << "the copies made, no more";
        EXPECT_EQ(Take(), full) << "the failure changes nothing that is written";
        SetCachedState(pdev_);
        xldec::Result again = TakeDecoded();
        EXPECT_TRUE(again.ok) << again.Listing();
        ASSERT_EQ(again.Names().size(), 1u) << "only the value whose copy failed: " << again.Listing();
        rewritten.insert(again.Names()[0]);
        SetCachedState(pdev_);
        EXPECT_TRUE(Take().empty()) << "cached once its copy is made";
    }
    EXPECT_EQ(rewritten,
              (std::set<std::string>{"SetBrushSource", "SetPenSource", "SetColorSpace", "SetLineDash"}));
}

} // namespace
