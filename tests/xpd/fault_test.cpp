// Faults of the file system under the reader, over the in-memory kernel: failing and short reads, a size
// that cannot be had, allocations that fail.
#include "fuzz/fake_kernel.hpp"
#include "test_support.hpp"

#include <cstring>

using namespace xpdtest;

namespace {

// The fake kernel keeps its files and fault switches in global state, so it is reset on both sides
// of a test and no fault leaks into the next one.
class XpdFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakekernel::Reset();
        bytes_ = DataFile("REF_D.XPD");
    }
    void TearDown() override { fakekernel::Reset(); }
    std::vector<uint8_t> bytes_;
};

} // namespace

TEST_F(XpdFaultTest, AFailingReadInSeekModeIsAFailureOfEveryRead) {
    XpdPtr f = OpenBytes(bytes_, Mode::Seek);
    ASSERT_TRUE(f);
    DWORD dwStaple = XpdFindSection(f.get(), "Staple");
    ASSERT_NE(dwStaple, 0u);
    // With 0 the very next read fails. This comes after the open and the first lookup, which need
    // working reads to supply dwStaple.
    fakekernel::FailReadsAfter(0);
    BYTE buf[1136];
    memset(buf, 0xCC, sizeof(buf));
    EXPECT_EQ(XpdReadAt(f.get(), buf, 16, 8), XPD_READ_ERROR);
    EXPECT_FALSE(XpdReadBlock(f.get(), 8, 16, buf));
    DWORD dw = 0x12345678;
    EXPECT_FALSE(XpdReadOffset(f.get(), 8, &dw));
    EXPECT_FALSE(XpdReadSectionHeader(f.get(), dwStaple, reinterpret_cast<PXPDSECTIONHEADER>(buf)));
    EXPECT_FALSE(XpdReadListHeader(f.get(), dwStaple + 52, reinterpret_cast<PXPDLISTHEADER>(buf)));
    EXPECT_FALSE(XpdReadEntry(f.get(), 8, reinterpret_cast<PXPDENTRY>(buf)));
    EXPECT_FALSE(XpdReadOptionRecord(f.get(), 8, reinterpret_cast<PXPDOPTIONRECORD>(buf)));
    EXPECT_FALSE(XpdReadPaperRecord(f.get(), 8, reinterpret_cast<PXPDPAPERRECORD>(buf)));
    // The range and dw hold known values beforehand, to show that a failed read leaves the
    // caller's output untouched.
    XPDRANGE r = {1, 2, 3};
    EXPECT_FALSE(XpdReadRange(f.get(), 8, &r));
    EXPECT_EQ(r.nMax, 1);
    char text[XPD_TEXT_BUFFER];
    EXPECT_FALSE(XpdReadStringA(f.get(), 8, text));
    EXPECT_EQ(XpdFindSection(f.get(), "Staple"), 0u);
    EXPECT_EQ(dw, 0x12345678u);
}

TEST_F(XpdFaultTest, ShortReadsAreRepeatedUntilTheBytesArrive) {
    // ReadFile now hands over at most 3 bytes a call, so a read of 8 arrives as 3, 3 and 2 and the
    // reader has to loop.
    fakekernel::LimitReadChunk(3);
    for (Mode mode : {Mode::Whole, Mode::Seek}) {
        XpdPtr f = OpenBytes(bytes_, mode);
        ASSERT_TRUE(f);
        if (mode == Mode::Whole) {
            EXPECT_EQ(0, memcmp(f->pData, bytes_.data(), bytes_.size()));
        }
        std::vector<uint8_t> buf(bytes_.size());
        EXPECT_EQ(XpdReadAt(f.get(), buf.data(), static_cast<DWORD>(buf.size()), 0), bytes_.size());
        EXPECT_EQ(buf, bytes_);
    }
}

TEST_F(XpdFaultTest, WithoutTheFileSizeOrACompleteCopyEveryReadSeeks) {
    {
        fakekernel::FailGetFileSize(true);
        XpdPtr f = OpenBytes(bytes_, Mode::Seek);
        // Lifted straight after the open, so only the open sees the fault and the lookup below
        // runs normally.
        fakekernel::FailGetFileSize(false);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->pData, nullptr);
        EXPECT_NE(XpdFindSection(f.get(), "Staple"), 0u);
    }
    {
        std::u16string path;
        xpdfuzz::PutFile("copy.xpd", bytes_.data(), bytes_.size(), path);
        // Five bytes are delivered and the next read fails. The open must drop the partial copy,
        // leave pData null and still succeed; -1 then lets the later reads through.
        fakekernel::FailReadsAfter(5); // the copy fails part way
        XpdPtr f(XpdOpenFile(reinterpret_cast<LPCWSTR>(path.c_str())));
        fakekernel::FailReadsAfter(-1);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->pData, nullptr);
        EXPECT_NE(XpdFindSection(f.get(), "Staple"), 0u);
    }
}

TEST_F(XpdFaultTest, AFailedOpenLeavesNoHandleOpen) {
    std::u16string path;
    xpdfuzz::PutFile("a.xpd", bytes_.data(), bytes_.size(), path);
    // With 0 even the first allocation is refused, so the open as a whole must fail.
    fakekernel::FailAllocationsAfter(0);
    EXPECT_EQ(XpdOpenFile(reinterpret_cast<LPCWSTR>(path.c_str())), nullptr);
    fakekernel::FailAllocationsAfter(-1);
    EXPECT_EQ(fakekernel::OpenHandles(), 0u);
    // The path is the one PutFile built from "a.xpd". The open file holds one handle until
    // XpdCloseFile gives it back.
    PXPDFILE f = XpdOpenFileExA("C:\\fuzz\\a.xpd", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fakekernel::OpenHandles(), 1u);
    XpdCloseFile(f);
    EXPECT_EQ(fakekernel::OpenHandles(), 0u);
}
