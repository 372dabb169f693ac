// The printer-interface entry points of the built UI core, called by name as the spooler and GDI call them.
#include <gtest/gtest.h>

#include <algorithm>

#include <winddi.h>
#include <winddiui.h>

#include "dmcontainer_fixture.hpp"
#include "udcprinter.h"
#include "uicore_test.hpp"

namespace {

using namespace dmtest;

using uicoretest::Entry;

// Looks up the four main entry points by name in the loaded core and gives the tests a minimal
// DEVMODE to feed in and one common check for whatever comes out.
class EntryPointTest : public DmContainerTest {
protected:
    void SetUp() override {
        DmContainerTest::SetUp();
        convert_ = Entry<PFN_DrvConvertDevMode>(core_, "DrvConvertDevMode");
        docProps_ = Entry<PFN_DrvDocumentProperties>(core_, "DrvDocumentProperties");
        devCaps_ = Entry<PFN_DrvDeviceCapabilities>(core_, "DrvDeviceCapabilities");
        sheets_ = Entry<PFN_DrvDocumentPropertySheets>(core_, "DrvDocumentPropertySheets");
        // A fatal failure in SetUp keeps the test body from running, so the tests call these
        // pointers without checking them again.
        ASSERT_TRUE(convert_ && docProps_ && devCaps_ && sheets_);
    }
    // The entry points take a non-const name, hence the cast.
    LPWSTR MutableName() { return const_cast<LPWSTR>(Name()); }
    // A DEVMODE with only the public part, naming A3, 5 copies and landscape.
    Bytes PublicOnly() {
        // dmDriverExtra stays zero, which is what marks the structure as having no private part.
        // Tests compare the three fields named in dmFields after a conversion.
        Bytes dm(sizeof(DEVMODEW));
        PDEVMODEW p = Dm(dm);
        p->dmSpecVersion = 0x401;
        p->dmSize = sizeof(DEVMODEW);
        p->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
        p->dmOrientation = DMORIENT_LANDSCAPE;
        p->dmPaperSize = DMPAPER_A3;
        p->dmCopies = 5;
        return dm;
    }
    // An independent check of a DEVMODE the driver hands out.
    void ExpectDriverDevmode(Bytes& dm) {
        // Read at raw offsets instead of through DEVMODEW, so that a layout mistake in the shared
        // headers can't hide itself. The first offset, 0x40, follows the 32 wide characters of the
        // device name. Public and private sizes add up to 220 + 7676 = 7896, the size the tests
        // expect everywhere.
        EXPECT_EQ(ReadU16(dm, 0x40), 0x401u); // dmSpecVersion
        EXPECT_EQ(ReadU16(dm, 0x42), 0x100u); // dmDriverVersion
        EXPECT_EQ(ReadU16(dm, 0x44), 220u);   // dmSize
        EXPECT_EQ(ReadU16(dm, 0x46), 7676u);  // dmDriverExtra
        EXPECT_EQ(ReadU32(dm, kSignature), 0x28116119u);
        EXPECT_EQ(ReadU32(dm, kPrivSize), 7664u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(dm.data() + kModel)), "Q8450N");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(dm.data() + kPdl)), "PCLXL");
        // The sum wraps at 32 bits. It takes 1915 DWORDs, or 7660 bytes, from offset 224 up to
        // 7884, which is 220 + 7664: the private size counted from the end of the public part,
        // leaving out the first four bytes there.
        DWORD sum = 0;
        for (size_t i = 0; i < 1915; ++i)
            sum += ReadU32(dm, 224 + 4 * i);
        EXPECT_EQ(ReadU32(dm, kChecksum), sum);
        EXPECT_FALSE(TextAt(dm, kProcName, 16).empty());
        EXPECT_EQ(ReadU32(dm, kOsMajor), 10u);
        // Platform 2 is VER_PLATFORM_WIN32_NT.
        EXPECT_EQ(ReadU32(dm, kOsPlatform), 2u);
    }
    PFN_DrvConvertDevMode convert_ = nullptr;
    PFN_DrvDocumentProperties docProps_ = nullptr;
    PFN_DrvDeviceCapabilities devCaps_ = nullptr;
    PFN_DrvDocumentPropertySheets sheets_ = nullptr;
};

// ---- DrvConvertDevMode ----------------------------------------------------------------------------------

TEST_F(EntryPointTest, ConvertDevModeAnswersByModeAndSize) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes in = Marked(h);
    // The three flags choose between a real pointer and null. cb is the room claimed on entry and
    // cbAfter what the variable must hold on return; error is compared only when the call is to
    // fail.
    struct Case {
        const char* what;
        bool input, output, size;
        LONG cb;
        DWORD mode;
        BOOL result;
        DWORD error;
        LONG cbAfter;
    };
    // Success sets the size to 7896 even when 9000 was offered, while a failure leaves it as it
    // was, at 7895 or 100. A missing output buffer is answered by mode: an invalid parameter for a
    // conversion, an insufficient buffer for the default. A missing size is an invalid parameter
    // in both.
    const Case cases[] = {
        {"convert 7,896", true, true, true, 7896, CDM_CONVERT, TRUE, 0, 7896},
        {"convert more room", true, true, true, 9000, CDM_CONVERT, TRUE, 0, 7896},
        {"convert 7,895", true, true, true, 7895, CDM_CONVERT, FALSE, ERROR_INSUFFICIENT_BUFFER, 7895},
        {"convert without input", false, true, true, 7896, CDM_CONVERT, FALSE, ERROR_INVALID_PARAMETER, 7896},
        {"convert without output", true, false, true, 7896, CDM_CONVERT, FALSE, ERROR_INVALID_PARAMETER,
         7896},
        {"convert without size", true, true, false, 0, CDM_CONVERT, FALSE, ERROR_INVALID_PARAMETER, 0},
        {"convert351", true, true, true, 7896, CDM_CONVERT351, FALSE, ERROR_INVALID_PARAMETER, 7896},
        {"mode 0", true, true, true, 7896, 0, FALSE, ERROR_INVALID_PARAMETER, 7896},
        {"mode 8", true, true, true, 7896, 8, FALSE, ERROR_INVALID_PARAMETER, 7896},
        {"default", false, true, true, 7896, CDM_DRIVER_DEFAULT, TRUE, 0, 7896},
        {"default without output", false, false, true, 7896, CDM_DRIVER_DEFAULT, FALSE,
         ERROR_INSUFFICIENT_BUFFER, 7896},
        {"default small", false, true, true, 100, CDM_DRIVER_DEFAULT, FALSE, ERROR_INSUFFICIENT_BUFFER, 7896},
        {"default without size", false, true, false, 0, CDM_DRIVER_DEFAULT, FALSE, ERROR_INVALID_PARAMETER,
         0},
    };
    for (const Case& c : cases) {
        // The buffer has the full driver size whatever cb claims. In the 9000 case the driver is
        // told of more room than exists, so it must write no more than its own 7896 bytes.
        Bytes out(DRVDEVMODE_SIZE);
        LONG cb = c.cb;
        // Cleared so that the error read below belongs to this call and not to an earlier case.
        SetLastError(0);
        BOOL r = convert_(MutableName(), c.input ? Dm(in) : nullptr, c.output ? Dm(out) : nullptr,
                          c.size ? &cb : nullptr, c.mode);
        EXPECT_EQ(r, c.result) << c.what;
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
        if (c.size) {
            EXPECT_EQ(cb, c.cbAfter) << c.what;
        }
        if (c.result) {
            ExpectDriverDevmode(out);
            // Only a conversion takes an input, so only there can the mark set by Marked be
            // expected in the result.
            if (c.mode == CDM_CONVERT) {
                EXPECT_EQ(TextAt(out, kPresetName, 4), u"Q") << c.what; // the input's private part
            }
        }
    }
}

// Input, output and size are all good here, which leaves the printer name as the only reason to
// fail, in both modes.
TEST_F(EntryPointTest, ConvertOfAnUnknownPrinterFails) {
    Bytes out(DRVDEVMODE_SIZE), in = PublicOnly();
    LONG cb = 7896;
    std::u16string other = u"No Such Printer";
    for (DWORD mode : {DWORD(CDM_CONVERT), DWORD(CDM_DRIVER_DEFAULT)}) {
        SetLastError(0);
        EXPECT_FALSE(convert_(other.data(), Dm(in), Dm(out), &cb, mode));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(EntryPointTest, DriverDefaultTurnsAWholeFirstPresetRecordIntoOneZeroByte) {
    Machine().Set("admin", "1"); // the preset record is the administrator's
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    struct Case {
        DWORD cb;
        DWORD cbAfter;
    };
    // Asking for the driver default also edits the printer's stored data. A record of exactly 7664
    // bytes, the private size, shrinks to a single zero byte; one byte less and it is left alone.
    // A size of 0 stands for no stored value at all.
    for (Case c : {Case{7664, 1}, Case{7663, 7663}, Case{0, 0}}) {
        if (c.cb) {
            Bytes record(c.cb, 0x11);
            ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), REG_BINARY, record.data(),
                                      c.cb),
                      0u);
        } else {
            // The previous case leaves its 7663-byte record behind, so the value has to be removed
            // for the missing case.
            DeletePrinterDataW(h, const_cast<LPWSTR>(u"EasySetFirstOEMDev"));
        }
        Bytes out(DRVDEVMODE_SIZE);
        LONG cb = 7896;
        ASSERT_TRUE(convert_(MutableName(), nullptr, Dm(out), &cb, CDM_DRIVER_DEFAULT));
        // Larger than either record, so the read can't fail for lack of room and the returned
        // length is the stored one.
        Bytes back(8000);
        DWORD type = 0, got = 0;
        DWORD err =
            GetPrinterDataW(h, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), &type, back.data(), 8000, &got);
        if (c.cb == 0) {
            EXPECT_EQ(err, DWORD(ERROR_FILE_NOT_FOUND)); // a missing value stays missing
            continue;
        }
        ASSERT_EQ(err, 0u);
        EXPECT_EQ(type, DWORD(REG_BINARY));
        EXPECT_EQ(got, c.cbAfter) << c.cb;
        if (c.cbAfter == 1) {
            EXPECT_EQ(back[0], 0);
        }
    }
}

// ---- Document properties --------------------------------------------------------------------------------

TEST_F(EntryPointTest, DocumentPropertiesWithoutASheet) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    // Mode 0 without buffers asks for the size a caller must allocate.
    EXPECT_EQ(docProps_(nullptr, h, MutableName(), nullptr, nullptr, 0), 7896);
    SetLastError(0);
    // DM_COPY needs an output buffer and, below, DM_MODIFY needs an input; without them the call
    // returns -1 and sets the error.
    EXPECT_EQ(docProps_(nullptr, h, MutableName(), nullptr, nullptr, DM_COPY), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // The fill byte makes a later write to the buffer visible.
    Bytes out(DRVDEVMODE_SIZE, 0xEE);
    EXPECT_EQ(docProps_(nullptr, h, MutableName(), Dm(out), nullptr, DM_MODIFY), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // DM_MODIFY alone writes nothing.
    Bytes in = PublicOnly();
    EXPECT_EQ(docProps_(nullptr, h, MutableName(), Dm(out), Dm(in), DM_MODIFY), 1);
    EXPECT_EQ(out, Bytes(DRVDEVMODE_SIZE, 0xEE));
    // DM_OUT_BUFFER gives a whole driver DEVMODE.
    EXPECT_EQ(docProps_(nullptr, h, MutableName(), Dm(out), nullptr, DM_COPY), 1);
    ExpectDriverDevmode(out);
}

// DM_MODIFY reads the input and DM_COPY writes the result. The driver has to supply the whole
// private part itself while keeping paper, copies and orientation from the caller.
TEST_F(EntryPointTest, APublicOnlyInputKeepsItsFields) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes in = PublicOnly();
    Bytes out(DRVDEVMODE_SIZE);
    ASSERT_EQ(docProps_(nullptr, h, MutableName(), Dm(out), Dm(in), DM_COPY | DM_MODIFY), 1);
    ExpectDriverDevmode(out);
    EXPECT_EQ(Dm(out)->dmPaperSize, DMPAPER_A3);
    EXPECT_EQ(Dm(out)->dmCopies, 5);
    EXPECT_EQ(Dm(out)->dmOrientation, DMORIENT_LANDSCAPE);
}

// A user's new default stored as the printing preferences store theirs (the sheets empty the cache with
// their result, then the system sets it at level 9) is what the next conversion starts from, although the
// spooler asked the driver for its current default while storing it.
TEST_F(EntryPointTest, AUserDefaultStoredByThePreferencesServesTheNextConversion) {
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // The printer's global default in the driver's form, as the printer's own sheets leave it; the user has
    // none of his own yet.
    Bytes before(DRVDEVMODE_SIZE);
    // The size is both input and output, so it is set again before each conversion.
    LONG cb = DRVDEVMODE_SIZE;
    ASSERT_TRUE(convert_(MutableName(), nullptr, Dm(before), &cb, CDM_DRIVER_DEFAULT));
    // If the default already had 5 copies, the checks at the end would pass without the user's
    // default being used.
    ASSERT_NE(Dm(before)->dmCopies, 5);
    PRINTER_INFO_8W info8{Dm(before)};
    ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&info8), 0)) << GetLastError();
    cb = DRVDEVMODE_SIZE;
    // The result isn't read again. The call makes the driver look up its default once more while
    // the user has none, so an outdated answer kept from here would show in the later checks.
    ASSERT_TRUE(convert_(MutableName(), nullptr, Dm(before), &cb, CDM_DRIVER_DEFAULT));
    Bytes in = PublicOnly(), mine(DRVDEVMODE_SIZE);
    ASSERT_EQ(docProps_(nullptr, h, MutableName(), Dm(mine), Dm(in), DM_COPY | DM_MODIFY), 1);
    // Must come before the level 9 store, as in the preferences. No second clearing follows, so
    // the conversion afterwards has to find the new default by itself.
    Udc_ClearPrinterInfoCache();
    PRINTER_INFO_9W info9{Dm(mine)};
    ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info9), 0)) << GetLastError();
    Bytes after(DRVDEVMODE_SIZE);
    cb = DRVDEVMODE_SIZE;
    ASSERT_TRUE(convert_(MutableName(), nullptr, Dm(after), &cb, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(Dm(after)->dmCopies, 5);
    EXPECT_EQ(Dm(after)->dmPaperSize, DMPAPER_A3);
    Bytes out(DRVDEVMODE_SIZE);
    // With no input given, document properties start from the same default, which checks the
    // second way to it.
    ASSERT_EQ(docProps_(nullptr, h, MutableName(), Dm(out), nullptr, DM_COPY), 1);
    EXPECT_EQ(Dm(out)->dmCopies, 5) << "the user's default, not the one from before it was stored";
}

// The spooler keeps a printer's DEVMODEs in the driver's form: a public-only one set at levels 2, 8 and 9
// reads back converted, its public fields kept.
TEST_F(EntryPointTest, APublicOnlyDevmodeSetOnThePrinterReadsBackConverted) {
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // Asks for the size first, then reads. The DEVMODE pointer leads into the info block, which
    // ends with the lambda, so the bytes are copied out by their own two sizes. EXPECT is used
    // because a fatal assertion can't leave a function that returns a value.
    auto read = [&](DWORD level) {
        DWORD needed = 0;
        GetPrinterW(h, level, nullptr, 0, &needed);
        Bytes info(needed);
        EXPECT_TRUE(GetPrinterW(h, level, info.data(), needed, &needed)) << level;
        PDEVMODEW dm = level == 2   ? reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode
                       : level == 8 ? reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode
                                    : reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode;
        EXPECT_NE(dm, nullptr) << level;
        return dm ? Bytes(reinterpret_cast<BYTE*>(dm),
                          reinterpret_cast<BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra)
                  : Bytes();
    };
    auto expectConverted = [&](Bytes dm, DWORD level) {
        SCOPED_TRACE(level);
        // Checked first, since ExpectDriverDevmode reads at fixed offsets and a shorter copy would
        // be overrun.
        ASSERT_EQ(dm.size(), size_t(DRVDEVMODE_SIZE));
        ExpectDriverDevmode(dm);
        EXPECT_EQ(Dm(dm)->dmPaperSize, DMPAPER_A3);
        EXPECT_EQ(Dm(dm)->dmCopies, 5);
        EXPECT_EQ(Dm(dm)->dmOrientation, DMORIENT_LANDSCAPE);
    };
    Bytes in = PublicOnly();
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    Bytes level2(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, level2.data(), needed, &needed));
    // Only the DEVMODE is exchanged; the other level 2 fields go back just as they were read.
    reinterpret_cast<PRINTER_INFO_2W*>(level2.data())->pDevMode = Dm(in);
    ASSERT_TRUE(SetPrinterW(h, 2, level2.data(), 0)) << GetLastError();
    expectConverted(read(2), 2);
    // Levels 2 and 8 both show the printer's global default, so a store through one must appear in
    // the other.
    expectConverted(read(8), 8);

    Bytes in8 = PublicOnly();
    Dm(in8)->dmCopies = 5;
    PRINTER_INFO_8W info8{Dm(in8)};
    ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&info8), 0));
    expectConverted(read(8), 8);
    // Level 9 is the current user's own default, kept apart from the global one, so it is set and
    // read separately.
    Bytes in9 = PublicOnly();
    PRINTER_INFO_9W info9{Dm(in9)};
    ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info9), 0));
    expectConverted(read(9), 9);

    // A DEVMODE already in the driver's form is stored as given.
    Bytes whole = read(8);
    // Changes one private byte and nothing else. The comparison covers the whole structure, so a
    // store that replaced the private part would show as a difference.
    whole[kPresetName] = 'Z';
    PRINTER_INFO_8W again{Dm(whole)};
    ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&again), 0));
    EXPECT_EQ(read(8), whole);
}

TEST_F(EntryPointTest, PropertySheetsWithoutSheetInfoAnswerThroughTheHeader) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    Bytes out(DRVDEVMODE_SIZE);
    DOCUMENTPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = h;
    header.pszPrinterName = MutableName();
    // fMode is zero and there is no output buffer, so this is the size query again, answered both
    // as the result and in cbOut.
    EXPECT_EQ(sheets_(nullptr, reinterpret_cast<LPARAM>(&header)), 7896);
    EXPECT_EQ(header.cbOut, 7896u);
    header.pdmOut = Dm(out);
    header.fMode = DM_COPY;
    // Reset so that the 7896 found afterwards is known to come from the second call.
    header.cbOut = 0;
    EXPECT_EQ(sheets_(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
    EXPECT_EQ(header.cbOut, 7896u);
    ExpectDriverDevmode(out);
    SetLastError(0);
    // A zero LPARAM means there is no header to answer through.
    EXPECT_EQ(sheets_(nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// ---- Capabilities and the small entries -----------------------------------------------------------------

TEST_F(EntryPointTest, DeviceCapabilitiesComeFromTheProcedureLibrary) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    // A null output asks for the number of entries, which then sizes the array for the second
    // call.
    DWORD papers = devCaps_(h, MutableName(), DC_PAPERS, nullptr, nullptr);
    // Failure is -1, the largest DWORD, which would pass the test for more than zero and then size
    // the array.
    ASSERT_NE(papers, DWORD(-1));
    EXPECT_GT(papers, 0u);
    std::vector<WORD> ids(papers);
    EXPECT_EQ(devCaps_(h, MutableName(), DC_PAPERS, ids.data(), nullptr), papers);
    EXPECT_NE(std::find(ids.begin(), ids.end(), WORD(DMPAPER_A4)), ids.end());
    EXPECT_GT(devCaps_(h, MutableName(), DC_BINS, nullptr, nullptr), 0u);
    EXPECT_GT(devCaps_(h, MutableName(), DC_ENUMRESOLUTIONS, nullptr, nullptr), 0u);
    EXPECT_GT(devCaps_(h, MutableName(), DC_COPIES, nullptr, nullptr), 1u);
}

TEST_F(EntryPointTest, TheSmallEntriesAnswerAsTheContractSays) {
    HANDLE h = Open();
    // The signature is spelled out for the entries looked up without a PFN type. ReadRegDMode is
    // only checked for being exported and isn't called.
    auto devQuery = Entry<BOOL(WINAPI*)(HANDLE, DEVMODEW*, DWORD*)>(core_, "DevQueryPrint");
    auto devQueryEx = Entry<PFN_DevQueryPrintEx>(core_, "DevQueryPrintEx");
    auto colour =
        Entry<BOOL(WINAPI*)(HANDLE, PDEVMODEW, ULONG, VOID*, ULONG*, FLONG*)>(core_, "DrvQueryColorProfile");
    auto driverEvent = Entry<PFN_DrvDriverEvent>(core_, "DrvDriverEvent");
    auto childInfo = Entry<ULONG_PTR(WINAPI*)(ULONG_PTR)>(core_, "SetChildInfo");
    ASSERT_TRUE(devQuery && devQueryEx && colour && driverEvent && childInfo &&
                GetProcAddress(core_, "ReadRegDMode"));
    // Starts at a non-zero value so that the 0 below proves the entry wrote it; a zero resource id
    // means there is no reason to refuse the job. The id pointer may also be null.
    DWORD resId = 77;
    EXPECT_TRUE(devQuery(h, nullptr, &resId));
    EXPECT_EQ(resId, 0u);
    EXPECT_TRUE(devQuery(h, nullptr, nullptr));
    DEVQUERYPRINT_INFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(devQueryEx(&info));
    SetLastError(0);
    // Failing is the expected answer here: the driver reports that it supplies no colour profile.
    EXPECT_FALSE(colour(h, nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(driverEvent(DRIVER_EVENT_INITIALIZE, 1, nullptr, 0));
    EXPECT_EQ(childInfo(5), 0u);
}

} // namespace
