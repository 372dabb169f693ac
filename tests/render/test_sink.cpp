// The byte sink and the spool writer against the emulated spooler: buffering, partial WritePrinter counts,
// the sticky failure, output switched off and capture into a page store.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testkit/printer_fixture.hpp>
#include <winplat/spooler.hpp>

#include "render/pagestore.h"
#include "render/rdpdev.h"
#include "render/sink.h"
#include "store_helpers.hpp"

namespace {

using namespace rendertest;

// Each test writes to one open document of the emulated spooler, at first through a 512-byte
// buffer. A hook on WritePrinter records the requested lengths in calls_ and uses limit_ and
// failAt_ to cut or fail calls, so a test sets these two, writes, and compares calls_ and the
// spooled bytes.
class SinkTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        testkit::PrinterTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the printer is used.
        if (HasFatalFailure()) {
            return;
        }
        printer_ = Open();
        ASSERT_NE(printer_, nullptr);
        std::u16string doc = u"sink";
        DOC_INFO_1W info{doc.data(), nullptr, nullptr};
        job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(job_, 0u);
        pdev_ = RdAllocPdev();
        ASSERT_NE(pdev_, nullptr);
        pdev_->Device.hPrinter = printer_;
        pdev_->Setting.cbSpoolBuffer = RDSETTING_SPOOLBUFFER;
        ASSERT_TRUE(RdAllocOutputBuffers(pdev_));
        winplat::spool::SetWriteHook([this](DWORD, DWORD requested, DWORD* error) -> std::optional<DWORD> {
            // The call is recorded before the failure check, so a failing call counts too: with
            // failAt_ = 2 the second call is the first to fail. An empty optional reports the
            // failure; a number is how many bytes the call took.
            calls_.push_back(requested);
            if (failAt_ && calls_.size() >= failAt_) {
                *error = ERROR_NOT_ENOUGH_QUOTA;
                return std::nullopt;
            }
            return std::min(requested, limit_);
        });
    }
    void TearDown() override {
        // The hook holds this, so it is removed before the fixture goes away. gtest runs TearDown
        // even when SetUp stopped early, hence the null checks.
        winplat::spool::SetWriteHook(nullptr);
        if (pdev_ != nullptr) {
            // RdFreeOutputBuffers sends whatever still waits; with the fill at 0 there is nothing
            // to send.
            pdev_->Device.cbSpoolFill = 0;
            RdFreeOutputBuffers(pdev_);
            // A store still attached is destroyed here. A test that destroys its own store has to
            // set pPageStore to null first, or it would be destroyed twice.
            if (pdev_->Xl.pPageStore != nullptr) {
                RdDestroyPageStore(static_cast<PAGESTORE*>(pdev_->Xl.pPageStore));
            }
            RdFreePdev(pdev_);
        }
        if (printer_ != nullptr) {
            AbortPrinter(printer_);
            ClosePrinter(printer_);
        }
        testkit::PrinterTest::TearDown();
    }
    BOOL Write(const std::string& s) { return RdWriteOutput(pdev_, s.data(), static_cast<DWORD>(s.size())); }
    std::string Spooled() const { return testkit::SpoolBytes(job_); }
    DWORD State() const { return pdev_->Device.dwState; }

    HANDLE printer_ = nullptr;
    DWORD job_ = 0;
    RDPDEV* pdev_ = nullptr;
    std::vector<DWORD> calls_; // requested length of every WritePrinter call
    DWORD limit_ = 0xFFFFFFFF; // bytes a call takes at most
    size_t failAt_ = 0;        // this call (1-based) and every later one fails
};

TEST_F(SinkTest, BufferBoundaries) {
    struct Step {
        size_t length;
        std::vector<DWORD> newCalls; // WritePrinter calls this write makes
        DWORD fillAfter;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // An empty buffer takes up to 512 bytes. A filled one is sent first when the new bytes would
    // bring it to 512 or more: 300 + 211 = 511 stays, 511 + 1 and 500 + 12 do not. After that, a
    // write longer than 512 goes straight out and anything else is buffered.
    const Case cases[] = {
        {"exactly the capacity is buffered; the next write flushes it", {{512, {}, 512}, {1, {512}, 1}}},
        {"a full buffer is flushed before a long write", {{512, {}, 512}, {600, {512, 600}, 0}}},
        {"one byte more goes straight out after the buffered bytes", {{10, {}, 10}, {513, {10, 513}, 0}}},
        {"500 buffered and 12 more: the 500 leave, the 12 wait", {{500, {}, 500}, {12, {500}, 12}}},
        {"small writes gather", {{100, {}, 100}, {200, {}, 300}, {211, {}, 511}, {1, {511}, 1}}},
    };
    for (const Case& c : cases) {
        calls_.clear();
        pdev_->Device.cbSpoolFill = 0;
        // All cases write to the same document, so each one compares against what earlier cases
        // have spooled plus its own bytes.
        std::string expected = Spooled(), pending;
        char first = 'a';
        for (const Step& step : c.steps) {
            size_t before = calls_.size();
            std::string s = Bytes(step.length, first++);
            ASSERT_TRUE(Write(s)) << c.what;
            std::vector<DWORD> made(calls_.begin() + static_cast<std::ptrdiff_t>(before), calls_.end());
            EXPECT_EQ(made, step.newCalls) << c.what;
            EXPECT_EQ(Val(pdev_->Device.cbSpoolFill), step.fillAfter) << c.what;
            pending += s;
        }
        ASSERT_TRUE(RdFlushOutput(pdev_)) << c.what;
        EXPECT_EQ(Spooled(), expected + pending) << c.what;
    }
    EXPECT_TRUE(State() & RDST_WRITTEN);
    EXPECT_FALSE(State() & RDST_FAILED);
    EXPECT_TRUE(RdReportOutputResult(pdev_));
}

TEST_F(SinkTest, PartialCountsAreCompleted) {
    limit_ = 100;
    std::string small = Bytes(300, 'a'), large = Bytes(1234, 'k');
    ASSERT_TRUE(Write(small));
    ASSERT_TRUE(Write(large)); // flushes 300 in three calls, then 1,234 in thirteen
    // Each call asks for all that is left: 300, 200, 100, then 1,234, 1,134 and so on down to 34.
    ASSERT_EQ(calls_.size(), 3u + 13u);
    EXPECT_EQ(calls_[0], 300u);
    EXPECT_EQ(calls_[1], 200u);
    EXPECT_EQ(calls_[3], 1234u);
    EXPECT_EQ(calls_.back(), 34u);
    EXPECT_EQ(Spooled(), small + large);
    EXPECT_FALSE(RdIsOutputFailed(pdev_));
}

TEST_F(SinkTest, FailureStopsTheDocument) {
    std::string first = Bytes(700, 'a');
    ASSERT_TRUE(Write(first));
    // The 700 bytes went straight out as call 1, so the flush below makes the failing call 2.
    failAt_ = 2;
    std::string lost = Bytes(40, 'x');
    ASSERT_TRUE(Write(lost)); // buffered: no spooler call yet
    EXPECT_FALSE(RdFlushOutput(pdev_));
    EXPECT_TRUE(State() & RDST_FAILED);
    EXPECT_TRUE(RdIsOutputFailed(pdev_));
    EXPECT_EQ(RdGetSpoolError(pdev_), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    size_t callsAtFailure = calls_.size();
    EXPECT_EQ(callsAtFailure, 2u);
    // Every later write and flush reports the failure and nothing reaches the spooler.
    EXPECT_FALSE(Write(Bytes(10, 'p')));
    EXPECT_FALSE(Write(Bytes(2000, 'q')));
    EXPECT_FALSE(RdFlushOutput(pdev_));
    EXPECT_FALSE(RdSpoolWrite(pdev_, "z", 1));
    // The 40 buffered bytes are dropped with the failure and are not kept for another try.
    EXPECT_EQ(Val(pdev_->Device.cbSpoolFill), 0u);
    EXPECT_EQ(calls_.size(), callsAtFailure);
    EXPECT_EQ(Spooled(), first);
    // The document's end reports the failure with the spooler's error.
    SetLastError(0);
    // The last error was cleared just before, so the code found here was set by
    // RdReportOutputResult itself.
    EXPECT_FALSE(RdReportOutputResult(pdev_));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
}

TEST_F(SinkTest, FailureInsideAPartialLoop) {
    limit_ = 100;
    failAt_ = 3;
    std::string s = Bytes(1000, 'a');
    EXPECT_FALSE(Write(s));
    EXPECT_EQ(calls_.size(), 3u);
    // Two calls took 100 bytes each before the third failed; bytes the spooler has already taken
    // stay there.
    EXPECT_EQ(Spooled(), s.substr(0, 200));
    EXPECT_EQ(RdGetSpoolError(pdev_), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
}

TEST_F(SinkTest, ACallThatTakesNothingIsAFailure) {
    // The call succeeds and takes 0 bytes. Repeating it would never finish, so the first such call
    // ends the output with ERROR_WRITE_FAULT.
    limit_ = 0;
    EXPECT_FALSE(Write(Bytes(1000, 'a')));
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_TRUE(RdIsOutputFailed(pdev_));
    EXPECT_EQ(RdGetSpoolError(pdev_), static_cast<DWORD>(ERROR_WRITE_FAULT));
}

TEST_F(SinkTest, FailedStateShowsOnlyWhileSet) {
    failAt_ = 1;
    EXPECT_FALSE(Write(Bytes(600, 'a')));
    ASSERT_NE(RdGetSpoolError(pdev_), 0u);
    // The end of the document clears the state word; the error goes with it.
    pdev_->Device.dwState = 0;
    EXPECT_EQ(RdGetSpoolError(pdev_), 0u);
    EXPECT_FALSE(RdIsOutputFailed(pdev_));
}

TEST_F(SinkTest, AbortStopsOutputWithoutASpoolerError) {
    ASSERT_TRUE(Write("before"));
    // A failed document, then a new one that is aborted: the old error does not come back.
    failAt_ = 1;
    EXPECT_FALSE(RdFlushOutput(pdev_));
    ASSERT_NE(RdGetSpoolError(pdev_), 0u);
    pdev_->Device.dwState = 0;
    failAt_ = 0;
    RdAbortOutput(pdev_);
    // An abort counts as failed for later writes but not in the document's result: with no spooler
    // error recorded, RdReportOutputResult returns TRUE.
    EXPECT_TRUE(RdIsOutputFailed(pdev_));
    EXPECT_EQ(RdGetSpoolError(pdev_), 0u);
    EXPECT_TRUE(RdReportOutputResult(pdev_));
    size_t calls = calls_.size();
    EXPECT_FALSE(Write(Bytes(600, 'a')));
    EXPECT_EQ(calls_.size(), calls);
    // An abort after a spooler failure of the same document keeps that failure's error.
    pdev_->Device.dwState = 0;
    failAt_ = 1;
    EXPECT_FALSE(Write(Bytes(600, 'b')));
    RdAbortOutput(pdev_);
    EXPECT_EQ(RdGetSpoolError(pdev_), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    EXPECT_EQ(Spooled(), "");
}

TEST_F(SinkTest, OutputSwitchedOff) {
    pdev_->Xl.bOutputOff = 1;
    struct Case {
        size_t length;
    };
    // The lengths cover a buffered write, the exact capacity and writes that would go straight
    // out. The state is cleared each time so that RDST_WRITTEN comes from this write or its flush.
    for (Case c : {Case{10}, Case{512}, Case{513}, Case{5000}}) {
        pdev_->Device.dwState = 0;
        ASSERT_TRUE(Write(Bytes(c.length, 'a')));
        ASSERT_TRUE(RdFlushOutput(pdev_));
        EXPECT_TRUE(State() & RDST_WRITTEN) << c.length;
    }
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(Spooled(), "");
}

TEST_F(SinkTest, WithoutABufferEveryWriteGoesOut) {
    RdFreeOutputBuffers(pdev_);
    EXPECT_EQ(Val(pdev_->Device.cbSpoolCapacity), 0u);
    ASSERT_TRUE(Write("a"));
    ASSERT_TRUE(Write("bc"));
    EXPECT_EQ(calls_, (std::vector<DWORD>{1, 2}));
    EXPECT_EQ(Spooled(), "abc");
    // An empty write succeeds without a spooler call, even with no buffer.
    EXPECT_TRUE(Write(""));
    EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(SinkTest, FreeingTheBufferSendsWhatWaits) {
    ASSERT_TRUE(Write("waiting"));
    RdFreeOutputBuffers(pdev_);
    EXPECT_EQ(Spooled(), "waiting");
    EXPECT_EQ(Val(pdev_->Device.pSpoolBuffer), nullptr);
    EXPECT_EQ(Val(pdev_->Device.cbSpoolFill), 0u);
    // A second allocation starts empty; allocating twice keeps the first buffer.
    ASSERT_TRUE(RdAllocOutputBuffers(pdev_));
    BYTE* pb = pdev_->Device.pSpoolBuffer;
    ASSERT_TRUE(RdAllocOutputBuffers(pdev_));
    EXPECT_EQ(Val(pdev_->Device.pSpoolBuffer), pb);
    EXPECT_EQ(Val(pdev_->Device.cbSpoolCapacity), 512u);
}

TEST_F(SinkTest, CaptureGoesToThePageStore) {
    auto* store = RdCreatePageStore(job_, PAGESTORE_MEMORY);
    ASSERT_NE(store, nullptr);
    pdev_->Xl.pPageStore = store;
    pdev_->Xl.bCapture = 1;
    // 70,004 bytes need more than one 65,536-byte chunk. Captured bytes reach the store without a
    // flush, since they do not pass through the spool buffer.
    std::string s = Bytes(70000, 'a');
    ASSERT_TRUE(Write("head"));
    ASSERT_TRUE(Write(s));
    EXPECT_TRUE(calls_.empty());
    ASSERT_EQ(RdStoreSize(store), 4u + s.size());
    std::string back(RdStoreSize(store), '\0');
    DWORD read = 0;
    ASSERT_TRUE(RdStoreReadAt(store, 0, back.data(), static_cast<DWORD>(back.size()), &read));
    EXPECT_EQ(back, "head" + s);
    // A failed spooler does not stop capture.
    pdev_->Device.dwState |= RDST_FAILED;
    EXPECT_TRUE(Write("more"));
    EXPECT_EQ(RdStoreSize(store), 8u + s.size());
    // Capture without a store writes to the spooler.
    pdev_->Device.dwState = 0;
    // bCapture stays set; the missing store alone sends the write to the spooler. The cleared
    // pointer also keeps TearDown from destroying the store a second time.
    pdev_->Xl.pPageStore = nullptr;
    ASSERT_TRUE(Write(Bytes(600, 'z')));
    EXPECT_EQ(calls_.size(), 1u);
    RdDestroyPageStore(store);
}

TEST_F(SinkTest, ReplayGoesToTheSpoolerEvenWhileCapturing) {
    PAGESTORE* source = RdCreatePageStore(1, PAGESTORE_MEMORY);
    PAGESTORE* capture = RdCreatePageStore(2, PAGESTORE_MEMORY);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(capture, nullptr);
    std::string s = Bytes(3000, 'a');
    ASSERT_TRUE(RdStoreAppend(source, s.data(), 3000));
    pdev_->Xl.bCapture = 1;
    pdev_->Xl.pPageStore = capture;
    PAGEREC rec{};
    rec.pStore = source;
    rec.dwOffset = 100;
    rec.cbLength = 2500;
    BYTE buffer[1000];
    ASSERT_TRUE(RdReplayRecord(pdev_, &rec, buffer, sizeof(buffer), nullptr));
    // With pieces of 1,000 bytes the last 500 would wait in the spool buffer, so the flush is
    // needed before comparing.
    ASSERT_TRUE(RdFlushOutput(pdev_));
    EXPECT_EQ(Spooled(), s.substr(100, 2500));
    EXPECT_EQ(RdStoreSize(capture), 0u);
    // A spooler failure on the way is reported.
    failAt_ = calls_.size() + 1;
    EXPECT_FALSE(RdReplayRecord(pdev_, &rec, buffer, sizeof(buffer), nullptr));
    pdev_->Xl.pPageStore = nullptr;
    RdDestroyPageStore(capture);
    RdDestroyPageStore(source);
}

// Null with a length is the caller's mistake: the call is refused with ERROR_INVALID_PARAMETER,
// and the document is not marked as failed. Null with length 0 is an ordinary empty write.
TEST_F(SinkTest, MissingBytesAreRefused) {
    EXPECT_FALSE(RdWriteOutput(pdev_, nullptr, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(RdWriteOutput(pdev_, nullptr, 0));
    EXPECT_EQ(Val(pdev_->Device.cbSpoolFill), 0u);
    EXPECT_FALSE(RdIsOutputFailed(pdev_));
}

} // namespace
