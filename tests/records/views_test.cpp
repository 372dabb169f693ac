// The typed records against the raw byte offsets at which other modules read the same buffers: the
// rendering core's DEVMODE validation and job-settings readers, the UI core's stamps and the device-record
// readers all address the 9,688-byte container by offset. A value written through the records must land,
// little-endian and at full width, exactly where those readers look.
#include <windows.h>
#include <drvrecords.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <cctype>

namespace {

struct RawView {
    const char* name;
    size_t offset;  // byte offset in the container
    size_t width;   // 1, 2 or 4
    DWORD expected; // the value the raw reader must see
    std::function<void(SELFDMODE&)> write;
};

void PrintTo(const RawView& v, std::ostream* os) {
    *os << v.name;
}

DWORD ReadLittleEndian(const BYTE* p, size_t width) {
    DWORD v = 0;
    for (size_t i = 0; i < width; ++i) {
        v |= static_cast<DWORD>(p[i]) << (8 * i);
    }
    return v;
}

class ContainerView : public ::testing::TestWithParam<RawView> {};

TEST_P(ContainerView, TypedWriteMeetsRawRead) {
    const RawView& v = GetParam();
    auto block = std::make_unique<BYTE[]>(SELFDMODE_SIZE);
    memset(block.get(), 0, SELFDMODE_SIZE);
    auto* pSelf = reinterpret_cast<SELFDMODE*>(block.get());
    v.write(*pSelf);

    EXPECT_EQ(ReadLittleEndian(block.get() + v.offset, v.width), v.expected) << v.name;
    // Nothing else moved: the bytes just before and after the field are untouched.
    if (v.offset > 0) {
        EXPECT_EQ(block[v.offset - 1], 0) << v.name;
    }
    EXPECT_EQ(block[v.offset + v.width], 0) << v.name;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ContainerView,
    ::testing::Values(
        // Public part, as the DEVMODE validation reads it.
        RawView{"dmSpecVersion", 64, 2, 0x0401,
                [](SELFDMODE& s) { s.DrvDevMode.dmPublic.dmSpecVersion = 0x0401; }},
        RawView{"dmSize", 68, 2, 220, [](SELFDMODE& s) { s.DrvDevMode.dmPublic.dmSize = 220; }},
        RawView{"dmDriverExtra", 70, 2, 7676,
                [](SELFDMODE& s) { s.DrvDevMode.dmPublic.dmDriverExtra = DRVDEVMODE_DRIVEREXTRA; }},
        // Private part: validation, the UI core's stamps and the checksum.
        RawView{"dwPrivSize", 236, 4, 7664,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.dwPrivSize = OEMDEV_SIZE; }},
        RawView{"dwProcessVersion", 7864, 4, 16,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.dwProcessVersion = 16; }},
        RawView{"byPrinterConnection", 7869, 1, 1,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.byPrinterConnection = 1; }},
        RawView{"dwOsPlatformId", 7880, 4, 2, [](SELFDMODE& s) { s.DrvDevMode.OemDev.dwOsPlatformId = 2; }},
        RawView{"dwCheckSum", 7884, 4, 0xA1B2C3D4u,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.dwCheckSum = 0xA1B2C3D4u; }},
        RawView{"signature", 7888, 4, DRVDEVMODE_SIGNATURE,
                [](SELFDMODE& s) { s.DrvDevMode.dwDrvSignature = DRVDEVMODE_SIGNATURE; }},
        // Private fields at odd offsets, read by the rendering core and the pages.
        RawView{"sizInUserDefPaperMM.cx", 224 + 89, 2, 0x0834,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.sizInUserDefPaperMM.cx = 0x0834; }},
        RawView{"PTInfoEach[3].nPaperType2", 224 + 180 + 3 * 45 + 36, 2, 0xFFFF,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.PTInfoEach[3].nPaperType2 = -1; }},
        RawView{"WmkInfo.crColor", 224 + 2978, 4, 0x00FF8040u,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.WmkInfo.crColor = RGB(0x40, 0x80, 0xFF); }},
        RawView{"DateTimePageNo.nPN_StartNum", 224 + 3160, 4, 12345,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.DateTimePageNo.nPN_StartNum = 12345; }},
        RawView{"ColorAdjustMFP.EachEtcType2.Others.nPureBlack", 224 + 3519 + 8, 1, 0xFE,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.ColorAdjustMFP.EachEtcType2.Others.nPureBlack = -2; }},
        RawView{"SubTTFontNameNumber[26]", 224 + 6748 + 26 * 4, 4, 1410,
                [](SELFDMODE& s) { s.DrvDevMode.OemDev.SubTTFontNameNumber[26] = 1410; }},
        // Device part: the header words, the colour information and the device options.
        RawView{"DEVDMODE.dwHeader2", 7904 + 4, 4, 7, [](SELFDMODE& s) { s.DevDMode.dwHeader2 = 7; }},
        RawView{"ColorInfo.Cyan.Y", 7904 + 12 + 11 * 4, 4, 65534,
                [](SELFDMODE& s) { s.DevDMode.ColorInfo.Cyan.Y = 65534; }},
        RawView{"ColorInfo.MagentaInYellowDye", 7904 + 12 + 29 * 4, 4, 248,
                [](SELFDMODE& s) { s.DevDMode.ColorInfo.MagentaInYellowDye = 248; }},
        RawView{"TraySetting[9].nPaperPrePunched", 8036 + 9 * 48 + 46, 1, 255,
                [](SELFDMODE& s) { s.DevDMode.DevOption.TraySetting[9].nPaperPrePunched = 255; }},
        RawView{"nOptionIndex[63]", 8036 + 696 + 63 * 4, 4, 5,
                [](SELFDMODE& s) { s.DevDMode.DevOption.nOptionIndex[63] = 5; }},
        RawView{"nEmfSpool", 8036 + 952, 2, 1, [](SELFDMODE& s) { s.DevDMode.DevOption.nEmfSpool = 1; }},
        RawView{"nSharedFolderAccess", 8036 + 1500, 4, 17,
                [](SELFDMODE& s) { s.DevDMode.DevOption.nSharedFolderAccess = 17; }}),
    [](const ::testing::TestParamInfo<RawView>& info) {
        std::string n;
        for (const char* p = info.param.name; *p; ++p) {
            n += (isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
        }
        return n;
    });

TEST(ContainerView, TextFieldsLieWhereTheValidationComparesThem) {
    auto block = std::make_unique<BYTE[]>(SELFDMODE_SIZE);
    memset(block.get(), 0, SELFDMODE_SIZE);
    auto* pSelf = reinterpret_cast<SELFDMODE*>(block.get());
    memcpy(pSelf->DrvDevMode.OemDev.szModelName, OEMDEV_MODEL_NAME, sizeof(OEMDEV_MODEL_NAME));
    memcpy(pSelf->DrvDevMode.OemDev.szPdlName, OEMDEV_PDL_NAME, sizeof(OEMDEV_PDL_NAME));
    memcpy(pSelf->DrvDevMode.OemDev.dwSignature, OEMDEV_SIGNATURE, 4);
    const WCHAR szExcel[] = u"EXCEL.EXE";
    memcpy(pSelf->DrvDevMode.OemDev.szProcessName, szExcel, sizeof(szExcel));

    EXPECT_EQ(memcmp(block.get() + 240, "Q8450N", 7), 0);
    EXPECT_EQ(memcmp(block.get() + 256, "PCLXL", 6), 0);
    EXPECT_EQ(memcmp(block.get() + 224 + 4, "RAZI", 4), 0);
    // UTF-16 little-endian at 7830.
    EXPECT_EQ(block[7830], 'E');
    EXPECT_EQ(block[7831], 0);
    EXPECT_EQ(block[7830 + 2 * 8], 'E');
    EXPECT_EQ(block[7830 + 2 * 9], 0);
}

} // namespace
