// The conversion core with each allocation it makes (its own and the procedure library's) failing in turn:
// without its work container it answers 0 with the last error and leaves the output as it was; any other
// failed allocation still gives a whole, valid DEVMODE; nothing leaks.
#include <gtest/gtest.h>

#include <testkit/alloc_failure.hpp>

#include "dmcontainer_fixture.hpp"

namespace {

using namespace dmtest;

TEST_F(DmContainerTest, EachFailedAllocationOfAConversion) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    auto convert = [&](Bytes& out, const Bytes& in) {
        return Udc_ConvertDMode(out.data(), reinterpret_cast<const DEVMODEW*>(in.data()), h, Name(),
                                UDC_CDM_USE_INPUT | UDC_CDM_COPY_DEVMODE);
    };
    Bytes in = Defaults(h);
    Dm(in)->dmCopies = 4;
    Dm(in)->dmFields |= DM_COPIES;
    Bytes full(DRVDEVMODE_SIZE, 0xCD);
    int total = 0;
    {
        testkit::FailNthAllocation counter(0);
        ASSERT_EQ(convert(full, in), 1u);
        total = counter.Count();
    }
    ASSERT_GT(total, 0);
    int unmerged = 0;
    bool refused = false;
    for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        Bytes out(DRVDEVMODE_SIZE, 0xCD);
        const size_t blocksBefore = winplat::LiveMemoryBlockCount();
        DWORD result = 0, error = 0;
        std::string api;
        {
            testkit::FailNthAllocation fail(n);
            SetLastError(0);
            result = convert(out, in);
            error = GetLastError();
            ASSERT_TRUE(fail.Failed());
            api = fail.FailedApi();
        }
        EXPECT_EQ(winplat::LiveMemoryBlockCount(), blocksBefore) << "every block is given back: " << api;
        if (result == 0) {
            EXPECT_EQ(n, 1) << "only the work container is needed: " << api;
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
            EXPECT_EQ(out, Bytes(DRVDEVMODE_SIZE, 0xCD)) << "nothing is written";
            refused = true;
            continue;
        }
        EXPECT_EQ(result, 1u);
        EXPECT_TRUE(Udc_IsValidDMode(Dm(out))) << api;
        if (Dm(out)->dmCopies != 4)
            ++unmerged;
    }
    // The merge needs one scratch block of its own: without it the merge is left out, as any step of the
    // procedure library that fails is (unreported), and the output holds the valid defaults.
    EXPECT_EQ(unmerged, 1);
    EXPECT_TRUE(refused) << "the work container is the first allocation";
}

} // namespace
