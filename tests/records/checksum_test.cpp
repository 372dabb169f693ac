// The checksum of the private settings record: the 32-bit sum of the first 1,915 little-endian words.
#include <windows.h>
#include <drvrecords.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A zeroed record placed at a chosen misalignment inside a larger buffer, as records lie inside DEVMODEs
// and printer-data buffers of any alignment.
class PlacedRecord {
public:
    explicit PlacedRecord(size_t misalign) : m_buf(sizeof(OEMDEV) + 8, 0), m_misalign(misalign) {}
    OEMDEV* get() { return reinterpret_cast<OEMDEV*>(m_buf.data() + m_misalign); }
    BYTE* bytes() { return m_buf.data() + m_misalign; }

private:
    std::vector<BYTE> m_buf;
    size_t m_misalign;
};

TEST(OemDevChecksum, ZeroRecordSumsToZero) {
    PlacedRecord rec(0);
    EXPECT_EQ(CalcOemDevChecksum(rec.get()), 0u);
    EXPECT_TRUE(CheckOemDevChecksum(rec.get()));
}

TEST(OemDevChecksum, HeaderWordsAddUp) {
    PlacedRecord rec(0);
    OEMDEV* p = rec.get();
    p->dwSize = OEMDEV_SIZE;
    memcpy(p->dwSignature, OEMDEV_SIGNATURE, 4);
    p->dwVersion = OEMDEV_VERSION;
    p->dwPrivSize = OEMDEV_SIZE;
    // 7664 + "RAZI" read as a little-endian word (0x495A4152) + 1 + 7664.
    EXPECT_EQ(CalcOemDevChecksum(p), 0x495A4152u + 7664u + 1u + 7664u);
}

TEST(OemDevChecksum, WrapsAroundAndLeavesItsOwnWordOut) {
    PlacedRecord rec(0);
    memset(rec.bytes(), 0xFF, sizeof(OEMDEV));
    // 1,915 words of 0xFFFFFFFF: -1915 modulo 2^32; the stored checksum word is not part of the sum.
    EXPECT_EQ(CalcOemDevChecksum(rec.get()), 0xFFFFF885u);
}

struct ByteCase {
    size_t offset;
    BYTE value;
    DWORD expected;
};

class OemDevChecksumByte : public ::testing::TestWithParam<ByteCase> {};

TEST_P(OemDevChecksumByte, EachByteWeighsByItsPlaceInItsWord) {
    const ByteCase& c = GetParam();
    PlacedRecord rec(0);
    rec.bytes()[c.offset] = c.value;
    EXPECT_EQ(CalcOemDevChecksum(rec.get()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, OemDevChecksumByte,
                         ::testing::Values(ByteCase{0, 0x01, 0x00000001u},    // low byte of the first word
                                           ByteCase{7, 0x80, 0x80000000u},    // high byte of the second word
                                           ByteCase{89, 0x34, 0x00003400u},   // an odd offset
                                           ByteCase{7659, 0x01, 0x01000000u}, // last byte covered
                                           ByteCase{7660, 0xAB, 0u},          // the checksum itself
                                           ByteCase{7663, 0xAB, 0u}));

TEST(OemDevChecksum, UnalignedFieldsCountAsTheirLittleEndianBytes) {
    PlacedRecord rec(0);
    OEMDEV* p = rec.get();
    p->sizInUserDefPaperMM.cx = 0x1234; // bytes 89 and 90: second and third byte of word 22
    p->PTInfoAuto.nValue = 0x01020304;  // bytes 167 to 170: last byte of word 41, first three of word 42
    EXPECT_EQ(CalcOemDevChecksum(p), 0x00123400u + 0x04000000u + 0x00010203u);
}

class OemDevChecksumPlacement : public ::testing::TestWithParam<size_t> {};

TEST_P(OemDevChecksumPlacement, SetThenCheckAtAnyAlignment) {
    PlacedRecord rec(GetParam());
    OEMDEV* p = rec.get();
    p->nCopies = 3;
    p->WmkInfo.crColor = RGB(255, 0, 0);
    p->szProcessName[0] = u'X';
    SetOemDevChecksum(p);
    // Copy packed fields out before handing them to the assertion macros, which bind references.
    const DWORD dwStored = p->dwCheckSum;
    EXPECT_NE(dwStored, 0u);
    EXPECT_TRUE(CheckOemDevChecksum(p));

    ++rec.bytes()[offsetof(OEMDEV, nScale)];
    EXPECT_FALSE(CheckOemDevChecksum(p));
}

INSTANTIATE_TEST_SUITE_P(Alignments, OemDevChecksumPlacement, ::testing::Values(0, 1, 2, 3));

TEST(OemDevChecksum, NullRecord) {
    EXPECT_EQ(CalcOemDevChecksum(nullptr), 0u);
    EXPECT_FALSE(CheckOemDevChecksum(nullptr));
    SetOemDevChecksum(nullptr); // ignored
}

} // namespace
