// The UI core's DEVMODE container: checksum, validation, reset, the printer's current default, the stored
// device record and the conversion core, on a printer installed with the built driver.
#include <gtest/gtest.h>

#include "dmcontainer_fixture.hpp"

namespace {

using namespace dmtest;

// ---- Checksum --------------------------------------------------------------------------------------------

TEST(DmChecksum, SumsTheFirst1915WordsWithWrapAround) {
    Bytes priv(OEMDEV_SIZE);
    auto* p = reinterpret_cast<POEMDEV>(priv.data());
    EXPECT_EQ(Udc_CalcOemDevChecksum(p), 0u);
    // The four bytes form one little-endian word, 0x04030201, and the other words are still zero,
    // so the sum equals that word.
    priv[0] = 0x01, priv[1] = 0x02, priv[2] = 0x03, priv[3] = 0x04;
    EXPECT_EQ(Udc_CalcOemDevChecksum(p), 0x04030201u);
    // Bytes 7656 to 7659 are word 1914, the last of the 1915 counted from zero. Adding 0xFFFFFFFF
    // to 0x04030201 wraps modulo 2^32 and gives 0x04030200, one less.
    for (size_t i = 7656; i < 7660; ++i)
        priv[i] = 0xFF;
    EXPECT_EQ(Udc_CalcOemDevChecksum(p), 0x04030200u);
    for (size_t i = 7660; i < 7664; ++i)
        priv[i] = 0xAA; // the checksum's own bytes are not covered
    EXPECT_EQ(Udc_CalcOemDevChecksum(p), 0x04030200u);
    Udc_SetOemDevChecksum(p);
    EXPECT_EQ(ReadU32(priv, 7660), 0x04030200u);
    EXPECT_TRUE(Udc_CheckOemDevChecksum(p));
    // A null block fails the check, setting its sum does nothing, and its calculated sum is 0.
    EXPECT_FALSE(Udc_CheckOemDevChecksum(nullptr));
    Udc_SetOemDevChecksum(nullptr);
    EXPECT_EQ(Udc_CalcOemDevChecksum(nullptr), 0u);
}

// Flipping one bit changes a single word by a power of two, so the sum cannot stay equal. Offsets
// 7660 and 7663 lie in the stored sum itself: there the calculated value stays and the stored one
// moves, which must fail as well.
TEST(DmChecksum, AnyCoveredByteChangedFailsTheCheck) {
    for (size_t at : {0u, 1u, 12u, 3831u, 7657u, 7659u, 7660u, 7663u}) {
        Bytes priv(OEMDEV_SIZE, 0x5A);
        auto* p = reinterpret_cast<POEMDEV>(priv.data());
        Udc_SetOemDevChecksum(p);
        ASSERT_TRUE(Udc_CheckOemDevChecksum(p));
        priv[at] ^= 0x01;
        EXPECT_FALSE(Udc_CheckOemDevChecksum(p)) << "byte " << at;
    }
}

// ---- Validation ------------------------------------------------------------------------------------------

TEST_F(DmContainerTest, DriverVersionIsTheProcedureLibrarys) {
    EXPECT_EQ(Udc_GetDriverVersion(), 0x100);
}

// Each case spoils one field of a copy of a valid DEVMODE. Cases inside the summed private bytes
// set the checksum again, so that the rejection comes from the field and not from a stale sum. The
// public fields and the signature (private offset 7664) lie outside the sum and need no new one.
TEST_F(DmContainerTest, EachFieldOfTheValidationRejects) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes good = Defaults(h);
    ASSERT_TRUE(Udc_IsValidDMode(Dm(good)));
    struct Case {
        const char* what;
        size_t at;
        const char* text; // written with its NUL when given, else value
        DWORD value;
        int width;
        bool resum;
    };
    // The names must match whole and in case: "Q8450n" differs from "Q8450N" only in its last
    // letter, "Q8450NX" only adds one, and "PCL" is a mere prefix of "PCLXL". The checksum case
    // writes 'Q' (0x51) into the empty preset name and leaves the old sum.
    const Case cases[] = {
        {"dmSpecVersion 0x400", 64, nullptr, 0x400, 2, false},
        {"dmDriverVersion", 66, nullptr, 0x101, 2, false},
        {"dmSize", 68, nullptr, 188, 2, false},
        {"dmDriverExtra", 70, nullptr, 7675, 2, false},
        {"signature", kSignature, nullptr, 0x28116118, 4, false},
        {"private size", kPrivSize, nullptr, 7660, 4, true},
        {"model name case", kModel, "Q8450n", 0, 0, true},
        {"model name longer", kModel, "Q8450NX", 0, 0, true},
        {"language name", kPdl, "PCL", 0, 0, true},
        {"checksum", kPresetName, nullptr, 0x51, 2, false},
    };
    for (const Case& c : cases) {
        Bytes dm = good;
        if (c.text)
            std::memcpy(dm.data() + c.at, c.text, std::strlen(c.text) + 1);
        else if (c.width == 2)
            WriteU16(dm, c.at, static_cast<WORD>(c.value));
        else
            WriteU32(dm, c.at, c.value);
        if (c.resum)
            Udc_SetOemDevChecksum(Oem(dm));
        EXPECT_FALSE(Udc_IsValidDMode(Dm(dm))) << c.what;
    }
    EXPECT_FALSE(Udc_IsValidDMode(nullptr));
}

TEST_F(DmContainerTest, ValidationReadsNoFurtherThanTheFirstFailingField) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes good = Defaults(h);
    // Exactly sized heap blocks: a read past them is an address-sanitizer failure.
    struct Case {
        size_t bytes;
        WORD spec, version, size, extra;
    };
    // Each block ends just after the field that must fail, and the fields before it hold accepted
    // values. With 68 bytes, 0x401 passes and the version 0x101 fails, so dmSize at 68 must not be
    // read. With 220 bytes the extra size 0 must fail before the signature at 7888 is looked for.
    const Case cases[] = {
        {66, 0x400, 0, 0, 0},        // dmSpecVersion alone
        {68, 0x401, 0x101, 0, 0},    // the driver version
        {220, 0x401, 0x100, 220, 0}, // public only: no signature read
    };
    for (const Case& c : cases) {
        Bytes head(good.begin(), good.begin() + static_cast<long>(c.bytes));
        WriteU16(head, 64, c.spec);
        if (c.bytes >= 68)
            WriteU16(head, 66, c.version);
        if (c.bytes >= 72) {
            WriteU16(head, 68, c.size);
            WriteU16(head, 70, c.extra);
        }
        // The copy and shrink_to_fit drop spare capacity, so that the heap block ends where the
        // data ends and an overread of even one byte is noticed.
        Bytes exact(head);
        exact.shrink_to_fit();
        EXPECT_FALSE(Udc_IsValidDMode(reinterpret_cast<const DEVMODEW*>(exact.data()))) << c.bytes;
    }
}

// ---- Reset and the public rules --------------------------------------------------------------------------

TEST_F(DmContainerTest, ResetGivesFactorySettingsWithTheDriversHeader) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes self = Container();
    // The 0xCC filling makes a field that the reset forgets show up, where a zeroed container
    // would hide a missing zero.
    std::memset(self.data(), 0xCC, self.size());
    EXPECT_EQ(Udc_ResetAndSign(Self(self), h, Name()), 1);
    EXPECT_EQ(ReadU16(self, 64), 0x401);
    EXPECT_EQ(ReadU16(self, 66), 0x100);
    EXPECT_EQ(ReadU16(self, 68), 220);
    EXPECT_EQ(ReadU16(self, 70), 7676);
    // Only the bits of the mask are required here; the reset may declare further fields.
    EXPECT_EQ(ReadU32(self, 72) & 0x2003F0Fu, 0x2003F0Fu);
    EXPECT_EQ(ReadU32(self, kSignature), 0x28116119u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(self.data() + kModel)), "Q8450N");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(self.data() + kPdl)), "PCLXL");
    // The factory device record: header words 2, 7, 0.
    EXPECT_EQ(ReadU32(self, 7904), 2u);
    EXPECT_EQ(ReadU32(self, 7908), 7u);
    EXPECT_EQ(ReadU32(self, 7912), 0u);
    // Validation compares the stored sum, so it is brought up to date before the whole container
    // is judged.
    Udc_SetOemDevChecksum(Udc_GetOemDevPart(Self(self)));
    EXPECT_TRUE(Udc_IsValidDMode(Udc_GetPublicPart(Self(self))));
}

TEST_F(DmContainerTest, WithoutTheProcedureLibraryOnlyTheHeaderIsReset) {
    // The loaded library is released before the own module is cleared, otherwise the reset would
    // go on using the copy already in memory. The reset then answers 0, the driver version stays 0
    // and dmFields holds just the fixed set 0x2003F0F.
    Udc_FreeUiProcDll();
    Udc_SetOwnModule(nullptr); // the process image's folder holds no procedure library
    Bytes self = Container();
    EXPECT_EQ(_UdcResetSelfDMode(Self(self), nullptr, Name()), 0);
    EXPECT_EQ(ReadU16(self, 64), 0x401);
    EXPECT_EQ(ReadU16(self, 66), 0);
    EXPECT_EQ(ReadU32(self, 72), 0x2003F0Fu);
}

// Duplex is withheld only when the process is Excel and the job control value is 1. The image is
// matched by file name without regard to case or folder. Reset, normalise and update must all give
// the same answer, so each case runs through the three of them.
TEST_F(DmContainerTest, ExcelWithJobControlLeavesDuplexUndeclared) {
    struct Case {
        const char* image;
        DWORD ctrl;
        bool duplex;
    };
    const Case cases[] = {
        {"EXCEL.EXE", 1, false},
        {"C:\\Program Files\\Office\\excel.exe", 1, false},
        {"WINWORD.EXE", 1, true},
        {"EXCEL.EXE", 0, true},
    };
    for (const Case& c : cases) {
        Machine().Set("image", c.image);
        HANDLE h = Open();
        ASSERT_NE(h, nullptr);
        // The cases share one printer, so each stores its own value; the 0 of the last case has to
        // replace the 1 left by those before it.
        ASSERT_TRUE(Udc_SetExcelJobCtrl(h, c.ctrl, Udc_GetVendorName()));
        Bytes self = Container();
        _UdcResetSelfDMode(Self(self), h, Name());
        EXPECT_EQ((ReadU32(self, 72) & DM_DUPLEX) != 0, c.duplex) << "reset " << c.image;
        // The bit is set before normalising to see whether it is taken away, and cleared before
        // updating to see whether it is put back. Without this, each step would merely pass on
        // what the one before it left.
        Dm(self)->dmFields |= DM_DUPLEX;
        Udc_NormalizeDMode(Self(self), h, Name());
        EXPECT_EQ((ReadU32(self, 72) & DM_DUPLEX) != 0, c.duplex) << "normalise " << c.image;
        Dm(self)->dmFields &= ~static_cast<DWORD>(DM_DUPLEX);
        Udc_UpdateCommonArea(Self(self), h, Name());
        EXPECT_EQ((ReadU32(self, 72) & DM_DUPLEX) != 0, c.duplex) << "update " << c.image;
    }
}

TEST_F(DmContainerTest, OneCopyAtMostDeclaresCollateOff) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    PCMNDCDATA pCmnDc = Udc_GetCmnDcData();
    ASSERT_NE(pCmnDc, nullptr);
    // The limit belongs to the loaded description data, not to the container, so it is changed in
    // place and restored at the end. It must not be 1 already, or the first half of the test would
    // expect the wrong rule.
    WORD saved = pCmnDc->nCopies_Max;
    ASSERT_NE(saved, 1);
    Bytes self = Container();
    // A description that allows more copies leaves dmCollate alone.
    _UdcResetSelfDMode(Self(self), h, Name());
    Dm(self)->dmCollate = 1;
    Udc_NormalizeDMode(Self(self), h, Name());
    EXPECT_EQ(Dm(self)->dmCollate, 1);

    pCmnDc->nCopies_Max = 1;
    Dm(self)->dmCollate = 1;
    _UdcResetSelfDMode(Self(self), h, Name());
    EXPECT_NE(ReadU32(self, 72) & DM_COLLATE, 0u);
    EXPECT_EQ(Dm(self)->dmCollate, 0);
    // Both steps start from collate on and undeclared, the opposite of the expected result, so
    // each must set the DM_COLLATE bit and clear the value by itself.
    for (auto step : {Udc_NormalizeDMode, Udc_UpdateCommonArea}) {
        Dm(self)->dmCollate = 1;
        Dm(self)->dmFields &= ~static_cast<DWORD>(DM_COLLATE);
        step(Self(self), h, Name());
        EXPECT_NE(ReadU32(self, 72) & DM_COLLATE, 0u);
        EXPECT_EQ(Dm(self)->dmCollate, 0);
    }
    pCmnDc->nCopies_Max = saved;
}

// ---- The printer's current default and the stored device record ------------------------------------------

TEST_F(DmContainerTest, CurrentDefaultNeedsBothDeviceRecordChunks) {
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    Bytes marked = Marked(h);
    // Level 9 sets the current user's default. Its preset name "Q" tells the outcomes apart below:
    // "Q" means this DEVMODE was taken, an empty name means factory settings.
    PRINTER_INFO_9W info9{Dm(marked)};
    ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info9), 0));

    // No device record stored (the one the installation stored removed): factory settings.
    ASSERT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01")), ERROR_SUCCESS);
    ASSERT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode02")), ERROR_SUCCESS);
    Bytes self = Container();
    EXPECT_TRUE(Udc_GetDefaultDMode(Self(self), h, Name()));
    EXPECT_EQ(TextAt(self, kPresetName, 32), u"");

    // Both chunks: the user's default is taken as it is.
    Bytes device = Container();
    // The record starts at container offset 7904 and is stored as 1024 + 756 = 1780 bytes. Record
    // byte 1500 therefore lands at byte 476 of the second value, and byte 20 in the first.
    Udc_ResetAndSign(Self(device), h, Name());
    device[7904 + 1500] = 0x11; // a byte of the second chunk
    device[7904 + 20] = 0x22;   // and of the first
    ASSERT_TRUE(Udc_WritePrivateDevMode(Self(device), h, Name()));
    struct Chunk {
        const char16_t* name;
        size_t from, size;
    };
    for (Chunk c : {Chunk{u"Private DevMode01", 0, 1024}, Chunk{u"Private DevMode02", 1024, 756}}) {
        // The buffer is larger than either chunk, so cb reports the true stored size and an
        // oversized value would be noticed.
        Bytes got(2048);
        DWORD type = 0, cb = 0;
        ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, got.data(), 2048, &cb),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        ASSERT_EQ(cb, c.size);
        EXPECT_EQ(0, std::memcmp(got.data(), device.data() + 7904 + c.from, c.size));
    }
    // A fresh zeroed container is used, so the two marker bytes can only come from the stored
    // values.
    self = Container();
    EXPECT_TRUE(Udc_GetDefaultDMode(Self(self), h, Name()));
    EXPECT_EQ(TextAt(self, kPresetName, 32), u"Q");
    EXPECT_EQ(self[7904 + 1500], 0x11);
    EXPECT_EQ(self[7904 + 20], 0x22);

    // Only the first chunk: factory settings again, signed and summed.
    ASSERT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode02")), ERROR_SUCCESS);
    // The first chunk still holds 0x22 at byte 20. Reading 0 there shows that half a record is
    // dropped altogether and not mixed with factory values.
    self = Container();
    EXPECT_TRUE(Udc_GetDefaultDMode(Self(self), h, Name()));
    EXPECT_EQ(TextAt(self, kPresetName, 32), u"");
    EXPECT_EQ(self[7904 + 20], 0);
    EXPECT_TRUE(Udc_IsValidDMode(Udc_GetPublicPart(Self(self))));
}

// The handle is opened with ordinary use rights: enough for the reset to read from, but the write
// of the printer data must be refused and reported as FALSE.
TEST_F(DmContainerTest, StoringTheDeviceRecordNeedsTheRightToChangeThePrinter) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes self = Container();
    Udc_ResetAndSign(Self(self), h, Name());
    EXPECT_FALSE(Udc_WritePrivateDevMode(Self(self), h, Name()));
}

// ---- Conversion ------------------------------------------------------------------------------------------

TEST_F(DmContainerTest, FlagsZeroAskForTheContainerSize) {
    Bytes out(DRVDEVMODE_SIZE, 0xEE);
    EXPECT_EQ(Udc_ConvertDMode(out.data(), nullptr, nullptr, Name(), 0), 9688u);
    EXPECT_EQ(out, Bytes(DRVDEVMODE_SIZE, 0xEE));
}

TEST_F(DmContainerTest, ValidInputKeepsItsPrivatePartAndGetsTheStamps) {
    Machine().Set("image", "APPHOST.EXE");
    Machine().Set("image_version", "15.2.3.4");
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes in = Marked(h);
    // dmCopies and dmFields are public fields outside the private sum, so the input remains valid
    // without a new checksum.
    Dm(in)->dmCopies = 3;
    Dm(in)->dmFields |= DM_COPIES;
    Bytes out(DRVDEVMODE_SIZE);
    EXPECT_EQ(Udc_ConvertDMode(out.data(), Dm(in), h, Name(), UDC_CDM_USE_INPUT | UDC_CDM_COPY_DEVMODE), 1u);

    // The comparison covers the 7606 private bytes before the process name, where the stamps
    // begin. Within them only the copies field at private offset 630 may differ from the input.
    Bytes expected(in.begin() + 224, in.begin() + 224 + 7606);
    WriteU16(expected, 630, 3); // the merged copies
    EXPECT_EQ(Bytes(out.begin() + 224, out.begin() + 224 + 7606), expected);
    EXPECT_EQ(Dm(out)->dmCopies, 3);
    EXPECT_EQ(TextAt(out, kProcName, 16), u"APPHOST.EXE");
    EXPECT_EQ(ReadU32(out, kProcVersion), 15u);
    EXPECT_EQ(out[kReserved], 0);
    EXPECT_EQ(out[kConnection], 0);
    EXPECT_EQ(ReadU32(out, kOsMajor), 10u);
    EXPECT_EQ(ReadU32(out, kOsMinor), 0u);
    EXPECT_EQ(ReadU32(out, kOsPlatform), 2u);
    // The stamps lie within the summed bytes, so the sum matches only if it was calculated after
    // they were written.
    EXPECT_EQ(ReadU32(out, kChecksum), Udc_CalcOemDevChecksum(Oem(out)));
    EXPECT_EQ(ReadU32(out, kSignature), 0x28116119u);
    EXPECT_TRUE(Udc_IsValidDMode(Dm(out)));
    EXPECT_EQ(ReadU16(out, kCopies), 3);
}

TEST_F(DmContainerTest, PublicOnlyInputGetsTheDefaultsPrivatePart) {
    Machine().Set("image", "NOTEPAD.EXE");
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes defaults = Defaults(h);
    // The input is cut to exactly 220 bytes and declares no private part, so the conversion has
    // nothing beyond the public fields to read. dmFields names copies alone, which makes that the
    // one field to merge.
    Bytes in(defaults.begin(), defaults.begin() + 220);
    in.shrink_to_fit();
    WriteU16(in, 70, 0);
    Dm(in)->dmCopies = 4;
    Dm(in)->dmFields = DM_COPIES;
    Bytes out(DRVDEVMODE_SIZE);
    EXPECT_EQ(Udc_ConvertDMode(out.data(), Dm(in), h, Name(), UDC_CDM_USE_INPUT | UDC_CDM_COPY_DEVMODE), 1u);
    EXPECT_EQ(ReadU16(out, 70), 7676);
    EXPECT_EQ(Dm(out)->dmCopies, 4);
    // The output declares a private part, and it is a whole one: the printer's defaults, merged and stamped.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + kModel)), "Q8450N");
    EXPECT_EQ(ReadU32(out, kPrivSize), 7664u);
    EXPECT_EQ(ReadU16(out, kCopies), 4);
    EXPECT_EQ(TextAt(out, kProcName, 16), u"NOTEPAD.EXE");
    EXPECT_EQ(ReadU32(out, kOsMajor), 10u);
    EXPECT_TRUE(Udc_IsValidDMode(Dm(out)));
}

// The preset name "Q" of the input must vanish, which proves that the private part was replaced
// and not repaired, while the 5 copies from the public part survive. The wrong size 7000 is summed
// again so that the size alone is at fault; the stray 'X' keeps the old sum.
TEST_F(DmContainerTest, DamagedPrivatePartIsReplacedWhilePublicFieldsMerge) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    struct Case {
        const char* what;
        size_t at;
        DWORD value;
        bool resum;
    };
    const Case cases[] = {
        {"bad checksum", kPresetName + 2, 'X', false},
        {"wrong private size", kPrivSize, 7000, true},
    };
    for (const Case& c : cases) {
        Bytes in = Marked(h);
        WriteU32(in, c.at, c.value);
        if (c.resum)
            Udc_SetOemDevChecksum(Oem(in));
        Dm(in)->dmCopies = 5;
        Dm(in)->dmFields |= DM_COPIES;
        Bytes out(DRVDEVMODE_SIZE);
        EXPECT_EQ(Udc_ConvertDMode(out.data(), Dm(in), h, Name(), UDC_CDM_USE_INPUT | UDC_CDM_COPY_DEVMODE),
                  1u);
        EXPECT_EQ(TextAt(out, kPresetName, 32), u"") << c.what;
        EXPECT_EQ(ReadU32(out, kPrivSize), 7664u) << c.what;
        EXPECT_EQ(Dm(out)->dmCopies, 5) << c.what;
        EXPECT_TRUE(Udc_IsValidDMode(Dm(out))) << c.what;
    }
}

TEST_F(DmContainerTest, StoreFlagWritesTheDeviceRecordAndNoOutputIsNeeded) {
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // Storing works without input and without an output buffer, but the handle needs the right to
    // change the printer.
    EXPECT_EQ(Udc_ConvertDMode(nullptr, nullptr, h, Name(), UDC_CDM_STORE_DEVICE), 1u);
    Bytes first(1024), second(756);
    DWORD type = 0, cb = 0;
    ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01"), &type, first.data(), 1024, &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(cb, 1024u);
    ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode02"), &type, second.data(), 756, &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(cb, 756u);
    EXPECT_EQ(ReadU32(first, 0), 2u); // the factory record's header words 2, 7
    EXPECT_EQ(ReadU32(first, 4), 7u);
}

// The window procedure has no access to the test's locals, so it reports through these globals.
// The printer name is copied because the pointer in lParam need not outlive the message.
std::u16string g_changedPrinter;
int g_changes = 0;
LRESULT CALLBACK DevModeChangeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DEVMODECHANGE) {
        ++g_changes;
        g_changedPrinter = reinterpret_cast<LPCWSTR>(l);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

TEST_F(DmContainerTest, StoringTellsEveryTopLevelWindowWhichPrinterChanged) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DevModeChangeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"DevModeWatcher";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // Both windows have no parent, which makes them top-level and thus reachable by a broadcast.
    HWND a = CreateWindowExW(0, u"DevModeWatcher", u"a", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                             wc.hInstance, nullptr);
    HWND b = CreateWindowExW(0, u"DevModeWatcher", u"b", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                             wc.hInstance, nullptr);
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // The counter is cleared after the windows exist and the printer is open, so that only the
    // conversions are counted.
    g_changes = 0;
    Bytes out(DRVDEVMODE_SIZE);
    EXPECT_EQ(Udc_ConvertDMode(out.data(), nullptr, h, Name(), UDC_CDM_COPY_DEVMODE), 1u);
    EXPECT_EQ(g_changes, 0); // only storing tells
    EXPECT_EQ(Udc_ConvertDMode(nullptr, nullptr, h, Name(), UDC_CDM_STORE_DEVICE), 1u);
    // One change per window, counted straight after the call with no message loop run, so the
    // message must have been sent and not posted.
    EXPECT_EQ(g_changes, 2);
    EXPECT_EQ(g_changedPrinter, std::u16string(Name()));
    // A class cannot be unregistered while windows of it exist, so both are destroyed first.
    DestroyWindow(a);
    DestroyWindow(b);
    UnregisterClassW(u"DevModeWatcher", wc.hInstance);
}

// The input DEVMODE declares 220 + 7676 = 7896 bytes and ends before the record at 7904, so the
// header words 2 and 7 must be supplied by the conversion itself.
TEST_F(DmContainerTest, ContainerOutCarriesTheDeviceRecord) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes in = Marked(h);
    Bytes out = Container();
    EXPECT_EQ(Udc_ConvertDMode(out.data(), Dm(in), h, Name(), UDC_CDM_USE_INPUT | UDC_CDM_COPY_CONTAINER),
              1u);
    EXPECT_EQ(TextAt(out, kPresetName, 32), u"Q");
    EXPECT_EQ(ReadU32(out, 7904), 2u);
    EXPECT_EQ(ReadU32(out, 7908), 7u);
    EXPECT_TRUE(Udc_IsValidDMode(Dm(out)));
}

// ---- Process facts ---------------------------------------------------------------------------------------

TEST_F(DmContainerTest, ProcessFactsFollowTheImage) {
    struct Case {
        const char* image;
        const char16_t* name;
        bool excel, splwow;
    };
    // The file name is returned without its folder and in its own case, while the comparisons
    // ignore case but need the whole name: a prefix, a suffix or another extension does not count
    // as Excel.
    const Case cases[] = {
        {"EXCEL.EXE", u"EXCEL.EXE", true, false},
        {"Excel.Exe", u"Excel.Exe", true, false},
        {"EXCEL.EXE.BAK", u"EXCEL.EXE.BAK", false, false},
        {"MYEXCEL.EXE", u"MYEXCEL.EXE", false, false},
        {"EXCEL.COM", u"EXCEL.COM", false, false},
        {"splwow64.exe", u"splwow64.exe", false, true},
        {"C:\\Windows\\SPLWOW64.EXE", u"SPLWOW64.EXE", false, true},
    };
    for (const Case& c : cases) {
        Machine().Set("image", c.image);
        WCHAR name[MAX_PATH];
        EXPECT_EQ(Udc_GetProcessFileName(name, MAX_PATH), std::u16string(c.name).size()) << c.image;
        EXPECT_EQ(std::u16string(name), c.name);
        EXPECT_EQ(Udc_IsExcelProcess() != FALSE, c.excel) << c.image;
        EXPECT_EQ(Udc_IsSplWow64Process() != FALSE, c.splwow) << c.image;
    }
    Machine().Set("image", "APPHOST.EXE");
    // A short buffer cuts the name but keeps room for the NUL: four units hold "APP" and the
    // terminator, and the result counts the 3 characters copied, not the full length.
    WCHAR cut[4];
    EXPECT_EQ(Udc_GetProcessFileName(cut, 4), 3u);
    EXPECT_EQ(std::u16string(cut), u"APP");
    Machine().Set("image_version", "16.0.1.2");
    EXPECT_EQ(Udc_GetProcessMajorVersion(), 16u);
    EXPECT_TRUE(Udc_IsSplWow64Name(u"SplWow64.Exe"));
    EXPECT_FALSE(Udc_IsSplWow64Name(u"SPLWOW64.EX"));
    EXPECT_FALSE(Udc_IsSplWow64Name(nullptr));
}

} // namespace
