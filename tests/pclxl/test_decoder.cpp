// The decoder itself: it must refuse what the protocol does not allow, or the writer tests prove nothing.
#include "fake_core.h"

namespace {

// The message is searched for inside the decoder's error, so it needs to hold only the words that
// tell one refusal from another.
struct BadCase {
    const char* name;
    const char* hex;
    const char* message; // part of the error
};

// In these fragments C0 puts a one-byte value before its attribute, F8 puts the attribute's id
// after it, and an operator byte closes the list. So C0 01 F8 28 85 hands Orientation 1 to
// operator 85, which does not take it.
const BadCase kBad[] = {
    {"unknown operator", "AA", "unknown operator"},
    {"value without attribute id", "C0 01 85", "without attribute id"},
    {"attribute id without value", "F8 28 85", "without a value"},
    {"missing required attribute", "C0 00 F8 86 41", "required attribute UnitsPerMeasure missing"},
    {"wrong data type", "C1 00 00 F8 2D 78", "data type"},
    {"not an enumeration value", "C0 07 F8 2D 78", "enumeration"},
    {"attribute not allowed", "C0 01 F8 28 85", "not allowed"},
    {"attribute twice", "C0 01 F8 53 C0 01 F8 53 62", "twice"},
    {"no alternative", "63", "exactly one"},
    {"two alternatives", "C0 00 F8 04 C0 10 F8 09 63", "exactly one"},
    {"incomplete alternative", "C1 02 00 F8 4D 9B FB 08 00 00 00 00 00 00 00 00", "incomplete"},
    {"data without operator", "FB 00", "embedded data"},
    {"data missing", "C2 03 00 00 00 F8 8C 5C", "embedded data missing"},
    {"data length differs", "C2 03 00 00 00 F8 8C 5C FB 02 61 62", "StreamDataLength"},
    {"stream body without header", "C8 C1 01 00 53 F8 8B 5B C2 01 00 00 00 F8 8C 5C FA 01 00 00 00 85 5D",
     "user stream S"},
    {"operator inside a stream definition", "C8 C1 01 00 53 F8 8B 5B 85", "inside a stream"},
    {"point data length differs", "C1 02 00 F8 4D C0 03 F8 50 9B FB 04 00 00 00 00", "NumberOfPoints"},
    {"truncated token", "C1 02", "ends inside"},
    {"raster outside its image", "C1 00 00 F8 6D C1 01 00 F8 63 C0 00 F8 65 B1 FB 04 00 00 00 00", "outside"},
    {"spacing longer than text", "C8 C1 01 00 41 F8 AB CB C1 02 00 01 00 02 00 F8 AF A8", "differ in length"},
    {"attributes left at the end", "C0 00 F8 28", "no operator"},
};

TEST(Decoder, RefusesWhatTheProtocolDoesNotAllow) {
    xldec::Options o;
    // The fragments begin at their first token. With the header expected, they would be refused
    // for lacking it and the rule under test would not be reached.
    o.expectHeader = false;
    for (const BadCase& c : kBad) {
        xldec::Result r = xldec::Decode(HexBytes(c.hex), o);
        EXPECT_FALSE(r.ok) << c.name;
        // A refusal alone is not enough: a fragment turned down for some other reason must fail
        // here.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(Decoder, ChecksTheHeaderAndTheSessionStructure) {
    // Default options are used here, so the header line and the session structure are both
    // checked.
    auto decode = [](const std::string& header, const char* hex) {
        std::vector<BYTE> b(header.begin(), header.end());
        std::vector<BYTE> t = HexBytes(hex);
        b.insert(b.end(), t.begin(), t.end());
        return xldec::Decode(b);
    };
    // The smallest complete session: 58 02 is 600, low byte first, given for both axes. Operator
    // 41 begins the session, 48 and 49 open and close the data source, and 42 ends the session.
    const char* kSession = "D1 58 02 58 02 F8 89 C0 00 F8 86 41 C0 00 F8 88 C0 01 F8 82 48 49 42";
    EXPECT_TRUE(decode(") HP-PCL XL;2;1\n", kSession).ok);
    EXPECT_TRUE(decode(") HP-PCL XL;3;0;Comment\n", kSession).ok);
    EXPECT_FALSE(decode("( HP-PCL XL;2;1\n", kSession).ok); // high byte first
    EXPECT_FALSE(decode(") HP-PCL XL;x;1\n", kSession).ok);
    // A page operator outside the data source, and a session left open.
    EXPECT_FALSE(decode(") HP-PCL XL;2;1\n", "85").ok);
    EXPECT_FALSE(decode(") HP-PCL XL;2;1\n", "D1 58 02 58 02 F8 89 C0 00 F8 86 41").ok);
}

TEST(Decoder, UnpackersRefuseOverruns) {
    std::string err;
    // Control 05 announces six literal bytes, but two follow.
    const BYTE literal[] = {0x05, 1, 2};
    EXPECT_FALSE(xldec::UnpackRle(literal, sizeof(literal), &err));
    // Control FE is -2, a repeat of the next byte three times, and that byte is missing.
    const BYTE repeat[] = {0xFE};
    EXPECT_FALSE(xldec::UnpackRle(repeat, sizeof(repeat), &err));
    std::vector<uint8_t> seed(4, 0);
    // The top three bits of 23 hold the count less one and the low five the offset, so the bytes
    // would land at 3 and 4 while the row ends at 3.
    const BYTE pastRow[] = {0x23, 1, 2}; // two bytes at offset 3 of a 4-byte row
    EXPECT_FALSE(xldec::ApplyDeltaRow(pastRow, sizeof(pastRow), seed, &err));
    // The two-byte length promises one byte of row data and the input stops there.
    const BYTE shortRow[] = {0x01, 0x00};
    EXPECT_FALSE(xldec::UnpackDeltaRow(shortRow, sizeof(shortRow), 4, 1, &err));
    // A length of zero is a valid unchanged row, so the third byte is left over once the single
    // row is done.
    const BYTE extra[] = {0x00, 0x00, 0x00};
    EXPECT_FALSE(xldec::UnpackDeltaRow(extra, sizeof(extra), 4, 1, &err));
}

TEST(Decoder, ListingNamesOperatorsAndValues) {
    xldec::Options o;
    o.expectHeader = false;
    xldec::Result r = xldec::Decode(HexBytes("C0 01 F8 28 C0 02 F8 25 43"), o);
    ASSERT_TRUE(r.ok) << r.error;
    // The leading 8 is the operator's byte offset: two attributes of four bytes each come before
    // it.
    EXPECT_EQ(r.Listing(), "8: BeginPage Orientation=1 MediaSize=2\n");
}

} // namespace
