// The render core's allocations failing in turn: the spool buffer, the growth of a page store, and the close
// of a captured page into the job's records. Each failure is reported by the call's result (and, for the
// spool buffer, the last error), leaves what existed as it was and leaks nothing.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testkit/alloc_failure.hpp>
#include <testkit/fixture.hpp>

#include "render/pagestore.h"
#include "render/rdpdev.h"
#include "render/sink.h"
#include "store_helpers.hpp"

namespace {

using namespace rendertest;

// Runs call with each of its allocations failing in turn (counted by a first, unfailed call made on a fresh
// state by setup), then checks the state with check. A failed call gives back every block it took, except
// those that owned counts (chunks a store keeps as its capacity).
template <typename Setup, typename Call, typename Check>
void EveryAllocation(
    Setup setup, Call call, Check check, std::function<size_t()> owned = [] { return 0; }) {
    int total = 0;
    {
        setup();
        testkit::FailNthAllocation counter(0);
        ASSERT_TRUE(call());
        total = counter.Count();
    }
    ASSERT_GT(total, 0);
    for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        setup();
        const size_t blocksBefore = winplat::LiveMemoryBlockCount(), ownedBefore = owned();
        BOOL ok = TRUE;
        {
            testkit::FailNthAllocation fail(n);
            SetLastError(0);
            ok = call();
            ASSERT_TRUE(fail.Failed());
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(winplat::LiveMemoryBlockCount() - blocksBefore, owned() - ownedBefore)
            << "the failed call gives back what it took";
        check();
    }
}

class RenderAllocTest : public testkit::MachineTest {
protected:
    void TearDown() override {
        if (pdev_ != nullptr) {
            RdFreeIfSet(pdev_->Xl.pPageRecords);
            pdev_->Xl.pPageRecords = nullptr;
            RdFreeOutputBuffers(pdev_);
            RdFreePdev(pdev_);
        }
        RdDestroyPageStore(page_);
        RdDestroyPageStore(job_);
        testkit::MachineTest::TearDown();
    }
    RDPDEV* pdev_ = nullptr;
    PAGESTORE* page_ = nullptr;
    PAGESTORE* job_ = nullptr;
};

TEST_F(RenderAllocTest, SpoolBufferThatCannotBeAllocated) {
    pdev_ = RdAllocPdev();
    ASSERT_NE(pdev_, nullptr);
    pdev_->Setting.cbSpoolBuffer = RDSETTING_SPOOLBUFFER;
    EveryAllocation([&] { RdFreeOutputBuffers(pdev_); }, [&] { return RdAllocOutputBuffers(pdev_); },
                    [&] {
                        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                        EXPECT_EQ(Val(pdev_->Device.pSpoolBuffer), nullptr);
                        EXPECT_EQ(Val(pdev_->Device.cbSpoolCapacity), 0u);
                        EXPECT_EQ(Val(pdev_->Device.cbSpoolFill), 0u);
                    });
    // A later attempt starts from nothing and succeeds.
    ASSERT_TRUE(RdAllocOutputBuffers(pdev_));
    EXPECT_EQ(Val(pdev_->Device.cbSpoolCapacity), static_cast<DWORD>(RDSETTING_SPOOLBUFFER));
}

// A captured write that makes the memory store grow by three chunks: whichever chunk or pointer array cannot
// be had, the store keeps its size, capacity and bytes, and stays usable.
TEST_F(RenderAllocTest, PageStoreGrowthThroughTheSink) {
    pdev_ = RdAllocPdev();
    ASSERT_NE(pdev_, nullptr);
    const std::string kept = Bytes(1000, 'a');
    const std::string big = Bytes(3 * PAGESTORE_CHUNK + 1, 'A');
    EveryAllocation(
        [&] {
            RdDestroyPageStore(page_);
            page_ = RdCreatePageStore(1, PAGESTORE_MEMORY);
            ASSERT_NE(page_, nullptr);
            ASSERT_TRUE(RdStoreAppend(page_, kept.data(), static_cast<DWORD>(kept.size())));
            pdev_->Xl.bCapture = 1;
            pdev_->Xl.pPageStore = page_;
        },
        [&] { return RdWriteOutput(pdev_, big.data(), static_cast<DWORD>(big.size())); },
        [&] {
            EXPECT_EQ(RdStoreSize(page_), kept.size());
            EXPECT_EQ(Val(page_->cChunks), 1);
            EXPECT_EQ(Val(page_->cbCapacity), static_cast<DWORD>(PAGESTORE_CHUNK));
            EXPECT_EQ(Contents(page_, 0, static_cast<DWORD>(kept.size())), kept);
            ASSERT_TRUE(RdStoreAppend(page_, "z", 1)) << "the store is still usable";
            EXPECT_EQ(Contents(page_, static_cast<DWORD>(kept.size()), 1), "z");
        });
}

// Closing a captured page into the job's records (the job store in memory, so that its growth allocates):
// when any allocation fails the call fails, the records already made, their count, their bytes and the job
// store's size stay as they were, and the last record can still be extended.
TEST_F(RenderAllocTest, ClosingAPageIntoTheJobRecords) {
    pdev_ = RdAllocPdev();
    ASSERT_NE(pdev_, nullptr);
    const std::string first = Bytes(PAGESTORE_CHUNK - 10, 'a');
    const std::string second = Bytes(PAGESTORE_CHUNK, 'K');
    EveryAllocation(
        [&] {
            RdFreeIfSet(pdev_->Xl.pPageRecords);
            pdev_->Xl.pPageRecords = nullptr;
            pdev_->Xl.cPageRecords = 0;
            RdDestroyPageStore(page_);
            RdDestroyPageStore(job_);
            page_ = RdCreatePageStore(1, PAGESTORE_MEMORY);
            job_ = RdCreatePageStore(2, PAGESTORE_MEMORY);
            ASSERT_NE(page_, nullptr);
            ASSERT_NE(job_, nullptr);
            pdev_->Xl.bCapture = 1;
            pdev_->Xl.pPageStore = page_;
            pdev_->Xl.pJobStore = job_;
            ASSERT_TRUE(RdWriteOutput(pdev_, first.data(), static_cast<DWORD>(first.size())));
            ASSERT_TRUE(RdClosePageRecord(pdev_, 1));
            ASSERT_TRUE(RdWriteOutput(pdev_, second.data(), static_cast<DWORD>(second.size())));
        },
        [&] { return RdClosePageRecord(pdev_, 2); },
        [&] {
            ASSERT_EQ(Val(pdev_->Xl.cPageRecords), 1);
            const PAGEREC* rec = static_cast<const PAGEREC*>(pdev_->Xl.pPageRecords);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(Val(rec->dwKind), 1u);
            EXPECT_EQ(Val(rec->dwOffset), 0u);
            EXPECT_EQ(Val(rec->cbLength), static_cast<DWORD>(first.size()));
            EXPECT_EQ(Contents(job_, 0, static_cast<DWORD>(first.size())), first);
            EXPECT_EQ(RdStoreSize(job_), first.size()) << "no bytes of an unlisted record";
            // The last record ends where the job store ends: it can still grow.
            ASSERT_TRUE(RdWriteOutput(pdev_, "tail", 4));
            EXPECT_TRUE(RdExtendPageRecord(pdev_));
            EXPECT_EQ(Contents(job_, static_cast<DWORD>(first.size()), 4), "tail");
        },
        [&] { return static_cast<size_t>(job_->cChunks); });
}

} // namespace
