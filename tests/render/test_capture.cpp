// Records of a captured job: session and page records closed from the page store, extended, and the
// page-record list operations under them.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testkit/fixture.hpp>

#include "render/pagestore.h"
#include "render/rdpdev.h"
#include "render/sink.h"
#include "store_helpers.hpp"

namespace {

using namespace rendertest;

// Gives each test a context that captures output into a memory page store, and a file-backed job
// store to which closed records move their bytes. Put writes through the normal output path, so
// text lands in the page store first; closing or extending a record then empties that store onto
// the end of the job store.
class CaptureTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        testkit::MachineTest::SetUp();
        pdev_ = RdAllocPdev();
        ASSERT_NE(pdev_, nullptr);
        page_ = RdCreatePageStore(1, PAGESTORE_MEMORY);
        job_ = RdCreatePageStore(0x1ABCDEF, PAGESTORE_FILE);
        ASSERT_NE(page_, nullptr);
        ASSERT_NE(job_, nullptr);
        pdev_->Xl.bCapture = 1;
        pdev_->Xl.pPageStore = page_;
        pdev_->Xl.pJobStore = job_;
    }
    // The record arrays are reached through pdev_, so they go before it. The stores are freed
    // through the fixture's own pointers, which still works when a test has cleared the one in Xl.
    void TearDown() override {
        RdFreeIfSet(pdev_->Xl.pSessionRecords);
        RdFreeIfSet(pdev_->Xl.pPageRecords);
        RdDestroyPageStore(page_);
        RdDestroyPageStore(job_);
        RdFreePdev(pdev_);
        testkit::MachineTest::TearDown();
    }
    void Put(const std::string& s) {
        ASSERT_TRUE(RdWriteOutput(pdev_, s.data(), static_cast<DWORD>(s.size())));
    }
    // Reads the pointer on each call, because appending a record can replace the array.
    PAGEREC* Sessions() const { return static_cast<PAGEREC*>(pdev_->Xl.pSessionRecords); }
    PAGEREC* Pages() const { return static_cast<PAGEREC*>(pdev_->Xl.pPageRecords); }

    RDPDEV* pdev_ = nullptr;
    PAGESTORE* page_ = nullptr;
    PAGESTORE* job_ = nullptr;
};

TEST_F(CaptureTest, AJobOfRecords) {
    Put("PJL+prologue");
    ASSERT_TRUE(RdCloseSessionRecord(pdev_, PAGEREC_PROLOGUE));
    EXPECT_EQ(Val(pdev_->Xl.cSessionRecords), 1);
    EXPECT_EQ(Val(pdev_->Xl.bFirstRecordPrologue), 1);
    EXPECT_EQ(RdStoreSize(page_), 0u);

    // The page settings and page count are set before each close because the record takes a
    // snapshot of them: page one keeps paper 9 after the context has moved on to 8.
    pdev_->Device.cPagesJob = 1;
    pdev_->Xl.PageSetup.nPaperSize = 9;
    pdev_->Xl.PageSetup.bSessionHeader = 1;
    Put("page one");
    ASSERT_TRUE(RdClosePageRecord(pdev_, 1));
    pdev_->Device.cPagesJob = 2;
    pdev_->Xl.PageSetup.nPaperSize = 8;
    Put("page two, first part");
    ASSERT_TRUE(RdClosePageRecord(pdev_, 2));
    Put(" and the rest");
    // Page two still ends where the job store ends, so its record grows in place from 20 to 33
    // bytes.
    ASSERT_TRUE(RdExtendPageRecord(pdev_));
    EXPECT_EQ(RdStoreSize(page_), 0u);
    // With an empty page store extending does nothing.
    ASSERT_TRUE(RdExtendPageRecord(pdev_));
    Put("epilogue");
    ASSERT_TRUE(RdCloseSessionRecord(pdev_, PAGEREC_EPILOGUE));

    struct Expected {
        PAGEREC* rec;
        DWORD kind, pageNumber, offset;
        std::string bytes;
        SHORT paper;
        BYTE sessionHeader;
    };
    // Offsets are running sums of the lengths: 12 bytes of prologue, then 8 at 12, 33 at 20 and 8
    // at 53, which makes 61. Session records carry zeroed page settings although the context has
    // some, and the epilogue takes page number 2 from the pages counted so far.
    const Expected expected[] = {
        {&Sessions()[0], 1, 0, 0, "PJL+prologue", 0, 0},
        {&Pages()[0], 1, 1, 12, "page one", 9, 1},
        {&Pages()[1], 2, 2, 20, "page two, first part and the rest", 8, 1},
        {&Sessions()[1], 2, 2, 53, "epilogue", 0, 0},
    };
    ASSERT_EQ(Val(pdev_->Xl.cSessionRecords), 2);
    ASSERT_EQ(Val(pdev_->Xl.cPageRecords), 2);
    for (const Expected& e : expected) {
        PAGEREC rec;
        memcpy(&rec, e.rec, sizeof(rec));
        EXPECT_EQ(rec.dwKind, e.kind) << e.bytes;
        EXPECT_EQ(rec.dwPageNumber, e.pageNumber) << e.bytes;
        EXPECT_EQ(rec.pStore, job_) << e.bytes;
        EXPECT_EQ(rec.dwOffset, e.offset) << e.bytes;
        EXPECT_EQ(Contents(job_, rec.dwOffset, rec.cbLength), e.bytes);
        // Copied into locals because EXPECT_EQ binds its arguments by reference, which packed
        // fields do not suit.
        SHORT paper = rec.PageSetup.nPaperSize;
        BYTE header = rec.PageSetup.bSessionHeader;
        EXPECT_EQ(paper, e.paper) << e.bytes;
        EXPECT_EQ(header, e.sessionHeader) << e.bytes;
    }
    EXPECT_EQ(RdStoreSize(job_), 61u);
}

TEST_F(CaptureTest, MissingStoresChangeNothing) {
    Put("kept");
    // Only the context's pointer is cleared; job_ still owns the store.
    pdev_->Xl.pJobStore = nullptr;
    EXPECT_FALSE(RdCloseSessionRecord(pdev_, PAGEREC_PROLOGUE));
    EXPECT_FALSE(RdClosePageRecord(pdev_, 1));
    EXPECT_EQ(Val(pdev_->Xl.cSessionRecords), 0);
    EXPECT_EQ(Val(pdev_->Xl.cPageRecords), 0);
    EXPECT_EQ(Val(pdev_->Xl.bFirstRecordPrologue), 0);
    EXPECT_EQ(RdStoreSize(page_), 4u);
    // Put back so that the next result comes from the empty page list and not from a missing
    // store.
    pdev_->Xl.pJobStore = job_;
    // No page record yet: nothing to extend, the bytes stay.
    EXPECT_TRUE(RdExtendPageRecord(pdev_));
    EXPECT_EQ(RdStoreSize(page_), 4u);
}

TEST_F(CaptureTest, ExtendOnlyAtTheEndOfTheJobStore) {
    Put("page");
    ASSERT_TRUE(RdClosePageRecord(pdev_, 1));
    Put("epilogue");
    ASSERT_TRUE(RdCloseSessionRecord(pdev_, PAGEREC_EPILOGUE));
    Put("late");
    // The page covers bytes 0 to 3 and the epilogue 4 to 11, so a longer page record would run
    // into the epilogue. The call fails and "late" stays in the page store.
    EXPECT_FALSE(RdExtendPageRecord(pdev_));
    EXPECT_EQ(Val(Pages()[0].cbLength), 4u);
    EXPECT_EQ(RdStoreSize(page_), 4u);
}

TEST(PageRecordList, AppendRules) {
    PAGEREC rec{};
    rec.dwKind = 7;
    rec.cbLength = 3;
    // A null array with a count of 0 starts a new list. The page number comes from the last
    // argument, not from the record passed in.
    PAGEREC* one = RdAppendPageRecord(nullptr, 0, &rec, nullptr, 4);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Val(one->dwKind), 7u);
    EXPECT_EQ(Val(one->dwPageNumber), 4u);
    EXPECT_EQ(RdAppendPageRecord(one, 0, &rec, nullptr, 1), nullptr);     // array without a count
    EXPECT_EQ(RdAppendPageRecord(nullptr, 1, &rec, nullptr, 1), nullptr); // count without an array
    EXPECT_EQ(RdAppendPageRecord(one, 1, nullptr, nullptr, 1), nullptr);
    rec.dwKind = 8;
    // The rejected calls above left the array intact, so it can still be appended to. From here on
    // only the returned pointer is used and freed.
    PAGEREC* two = RdAppendPageRecord(one, 1, &rec, nullptr, 5);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Val(two[0].dwKind), 7u);
    EXPECT_EQ(Val(two[1].dwKind), 8u);
    EXPECT_EQ(Val(two[1].dwPageNumber), 5u);
    RdFreeIfSet(two);
    RdFreeIfSet(nullptr);
}

TEST(PageRecordList, CloneMovesBytesToTheDestinationEnd) {
    PAGESTORE* src = RdCreatePageStore(1, PAGESTORE_MEMORY);
    PAGESTORE* dst = RdCreatePageStore(2, PAGESTORE_MEMORY);
    ASSERT_NE(src, nullptr);
    ASSERT_NE(dst, nullptr);
    std::string big(200000, 'x');
    for (size_t i = 0; i < big.size(); i++) {
        // 31 is odd, so the byte values repeat only every 256 positions and a copy from a slightly
        // wrong offset shows up.
        big[i] = static_cast<char>(i * 31);
    }
    ASSERT_TRUE(RdStoreAppend(src, big.data(), static_cast<DWORD>(big.size())));
    // Five bytes already present make the clone's offset in the destination differ from both 0 and
    // the source offset of 1000.
    ASSERT_TRUE(RdStoreAppend(dst, "12345", 5));
    PAGEREC rec{};
    RdFillPageRecord(&rec, 3, src, 1000, 150000, nullptr);
    PAGEREC* clone = RdClonePageRecord(&rec, dst, 9);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Val(clone->pStore), dst);
    EXPECT_EQ(Val(clone->dwOffset), 5u);
    EXPECT_EQ(Val(clone->cbLength), 150000u);
    EXPECT_EQ(Val(clone->dwPageNumber), 9u);
    EXPECT_EQ(RdStoreSize(dst), 150005u);
    EXPECT_EQ(Contents(dst, 5, 150000), big.substr(1000, 150000));
    RdFreeIfSet(clone);
    // A range past the end of the source is not cloned.
    RdFillPageRecord(&rec, 3, src, 199000, 5000, nullptr);
    // 199000 + 5000 is 204000, beyond the 200000 bytes stored.
    EXPECT_EQ(RdClonePageRecord(&rec, dst, 1), nullptr);
    RdDestroyPageStore(src);
    RdDestroyPageStore(dst);
}

} // namespace
