// The DEVMODE functions: merging an application's public fields, rebuilding the public part and the factory
// settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <devmode.h>
#include <printerkey.h>

#include "devmode_support.hpp"

#include <testkit/printer_fixture.hpp>

namespace {

using devmodetest::Zeroed;

// Checks how public DEVMODE fields are merged into an OEMDEV settings record, how the public part
// is rebuilt from that record, and what the reset functions write. SetUp gives each test a Q8450N
// description, default settings in oem_ and zeroed public records. A test fills in_, names the
// fields in dmFields and calls Merge; it then reads oem_ for what was accepted and out_ for what
// was rebuilt. The records survive from one Merge to the next within a test, so a later
// expectation can rest on an earlier merge unless oem_ is replaced. Tests about per-user or
// per-printer behaviour also need a printer name.
class MergeTest : public testkit::PrinterTest {
protected:
    // The base fixture is set up first. A failed ASSERT leaves SetUp early, and googletest then
    // skips the test body, so the tests can use the four pointers without checking them.
    void SetUp() override {
        PrinterTest::SetUp();
        q_ = std::make_unique<devmodetest::Q8450N>();
        ASSERT_TRUE(q_->ok());
        oem_ = devmodetest::DefaultOemDev();
        out_ = Zeroed<DEVMODEW>();
        in_ = Zeroed<DEVMODEW>();
        // The merge reads no further into the input than dmSize. Left at the zero that Zeroed
        // gives, the size would not even cover dmFields and no field would be merged.
        in_->dmSize = sizeof(DEVMODEW);
        in_->dmSpecVersion = 0x401;
    }
    // Merges in_ into oem_ and rebuilds out_, with a freshly reset DEVOPTION so that nothing in
    // the options carries over between calls. The default null name means no installed printer is
    // consulted; tests of stored per-user values or of another driver pass a name.
    void Merge(LPCWSTR printer = nullptr) {
        DEVOPTION option;
        ResetDevOption(&option);
        Prc_MergeDMode(out_.get(), oem_.get(), nullptr, in_.get(), printer, &option);
    }
    // The per-user Excel job control of the installed printer.
    void SetExcelJobCtrl(DWORD value) {
        HANDLE h = Open();
        // A failed ASSERT returns from this helper alone. The calling test carries on with the
        // failure recorded.
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(Udc_SetExcelJobCtrl(h, value, u"ORVANTE"));
        ClosePrinter(h);
    }
    // Writes a process name into the settings record. The name may have at most 15 characters,
    // because the copy leaves out the terminator and relies on the zeroed 16-unit array for it:
    // "excel.exe" fills 9 units and the other 7 stay zero.
    void SetProcessName(const char16_t* name) {
        WCHAR text[16] = {};
        std::memcpy(text, name, std::char_traits<char16_t>::length(name) * 2);
        // The whole array is copied, not just the characters in use, so no tail of a longer
        // earlier name is left behind.
        std::memcpy(reinterpret_cast<BYTE*>(oem_.get()) + offsetof(OEMDEV, szProcessName), text,
                    sizeof(text));
    }
    // Merge never passes this description along, yet the merge works from it: a feature bit
    // changed through Cap() alters the result, as the four-edge binding test shows.
    std::unique_ptr<devmodetest::Q8450N> q_;
    std::unique_ptr<OEMDEV> oem_;
    // Not cleared between merges. Some tests plant values here to see whether the rebuild
    // overwrites them or leaves them alone.
    std::unique_ptr<DEVMODEW> out_;
    std::unique_ptr<DEVMODEW> in_;
};

TEST_F(MergeTest, OnlyTheFieldsThatDmFieldsNames) {
    in_->dmOrientation = 2;
    in_->dmCopies = 5;
    in_->dmDefaultSource = 258;
    in_->dmMediaType = 271;
    // All four values are filled in but one bit is set, so a merge that looked at the values
    // without asking dmFields would show up in the other three.
    in_->dmFields = DM_COPIES;
    BYTE before = oem_->nOrientation;
    Merge();
    EXPECT_EQ(oem_->nCopies, 5);
    EXPECT_EQ(oem_->nOrientation, before);
    EXPECT_NE(oem_->nDefaultSource, 258);
    EXPECT_NE(oem_->nMediaType, 271);
    in_->dmFields = DM_ORIENTATION | DM_DEFAULTSOURCE | DM_MEDIATYPE;
    Merge();
    EXPECT_EQ(oem_->nOrientation, 2);
    EXPECT_EQ(oem_->nDefaultSource, 258);
    EXPECT_EQ(oem_->nMediaType, 271);
    // The public part is rebuilt from the settings.
    EXPECT_EQ(out_->dmOrientation, 2);
    // The second merge does not name DM_COPIES. The record still holds the 5 from the first merge,
    // and the rebuilt public part agrees with it.
    EXPECT_EQ(out_->dmCopies, 5);
    EXPECT_EQ(out_->dmMediaType, 271u);
    // The input never named DM_COLLATE; the rebuild sets this bit itself.
    EXPECT_TRUE(out_->dmFields & DM_COLLATE);
}

TEST_F(MergeTest, FieldsBeyondDmSizeAreNotRead) {
    // A DEVMODE of the first public layout: it ends before dmCollate, so the bits of the later fields mean
    // nothing.
    in_->dmSize = offsetof(DEVMODEW, dmCollate);
    // DM_COPIES is the one bit of the three whose field lies inside the shortened structure, so it
    // alone may take effect.
    in_->dmFields = DM_COPIES | DM_COLLATE | DM_MEDIATYPE;
    in_->dmCopies = 3;
    in_->dmCollate = 1;
    in_->dmMediaType = 271;
    // A marker that differs from the input's 1. It survives only if the merge neither reads the
    // input's collate nor writes the output's.
    out_->dmCollate = 7;
    SHORT media = oem_->nMediaType;
    Merge();
    EXPECT_EQ(oem_->nCopies, 3);
    EXPECT_EQ(out_->dmCollate, 7);
    EXPECT_EQ(oem_->nMediaType, media);
    // A size that does not even hold dmFields merges nothing.
    in_->dmSize = 70;
    // In a DEVMODEW dmFields takes bytes 72 to 75, so a size of 70 ends before it. The copies stay
    // at the 3 merged above instead of becoming 9.
    in_->dmCopies = 9;
    Merge();
    EXPECT_EQ(oem_->nCopies, 3);
}

TEST_F(MergeTest, TheInputsPrivateBytesPlayNoPart) {
    // The merge takes public fields only: an input carrying any private part gives the same settings.
    std::vector<BYTE> big(sizeof(DEVMODEW) + 7676, 0xA5);
    auto* dm = reinterpret_cast<DEVMODEW*>(big.data());
    // Overwrites the public part, including dmSize, and leaves the 0xA5 filling in the 7676 bytes
    // behind it. Those bytes stand for a foreign private part.
    std::memcpy(dm, in_.get(), sizeof(DEVMODEW));
    dm->dmDriverExtra = 7676;
    dm->dmFields = DM_COPIES | DM_ORIENTATION;
    dm->dmCopies = 4;
    dm->dmOrientation = 2;
    auto expected = devmodetest::DefaultOemDev();
    // Merge's steps are spelled out here because the helper can only take its input from in_.
    DEVOPTION option;
    ResetDevOption(&option);
    Prc_MergeDMode(out_.get(), oem_.get(), nullptr, dm, nullptr, &option);
    in_->dmFields = dm->dmFields;
    in_->dmCopies = 4;
    in_->dmOrientation = 2;
    // The first result is set aside and oem_ starts again from the defaults, so both merges begin
    // with equal records and a byte comparison of the whole structure is fair.
    auto oemPublicOnly = std::move(oem_);
    oem_ = devmodetest::DefaultOemDev();
    Merge();
    EXPECT_EQ(std::memcmp(oem_.get(), oemPublicOnly.get(), sizeof(OEMDEV)), 0);
}

TEST_F(MergeTest, PaperBySizeAndTheUserSize) {
    struct Case {
        short width;
        short length;
        SHORT paper;
        short cx;
        short cy;
    } cases[] = {
        {2102, 2968, 9, 2100, 2970},   // within 3 tenths of A4
        {2103, 2973, 9, 2100, 2970},   // the bounds are inclusive
        {2104, 2966, 256, 2104, 2966}, // 4 away: the user size
        {500, 20000, 256, 900, 12000}, // clamped to the device's user-paper extents
    };
    for (const Case& c : cases) {
        oem_ = devmodetest::DefaultOemDev();
        in_->dmFields = DM_PAPERSIZE;
        // With a paper id of 0 the merge looks for a paper by width and length. It reads both
        // although dmFields names neither DM_PAPERWIDTH nor DM_PAPERLENGTH. On a match the record
        // takes the listed size, so 2102 x 2968 is stored as 2100 x 2970.
        in_->dmPaperSize = 0;
        in_->dmPaperWidth = c.width;
        in_->dmPaperLength = c.length;
        Merge();
        EXPECT_EQ(oem_->nPaperSize, c.paper) << c.width << "x" << c.length;
        SHORTSIZE s = oem_->sizPaper;
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
        EXPECT_EQ(out_->dmPaperSize, c.paper);
    }
    // The record is still that of the last case, 500 x 20000, so the user size holds the clamped
    // values and not the requested ones.
    SHORTSIZE user = oem_->sizInUserDefPaperMM;
    EXPECT_EQ(user.cx, 900);
    EXPECT_EQ(user.cy, 12000);
    SIZE inch = oem_->sizInUserDefPaperIN;
    // Adding 127, half of 254, rounds to the nearest hundredth of an inch: 90127 / 254 gives 354
    // and 1200127 / 254 gives 4724.
    EXPECT_EQ(inch.cx, (900 * 100 + 127) / 254) << "1/100 inch on a model without the paper-figure flag";
    EXPECT_EQ(inch.cy, (12000 * 100 + 127) / 254);
    SHORTRECT rc = oem_->rcMargin;
    EXPECT_EQ(rc.left, 42);
}

TEST_F(MergeTest, PaperById) {
    in_->dmFields = DM_PAPERSIZE;
    in_->dmPaperSize = 8; // A3
    // Set beforehand to show that the bit stays for a paper with a known name.
    // ThePublicPartFromTheSettings shows it being removed when the paper is unknown.
    out_->dmFields = DM_FORMNAME;
    Merge();
    EXPECT_EQ(oem_->nPaperSize, 8);
    SHORTSIZE s = oem_->sizPaper;
    EXPECT_EQ(s.cx, 2970);
    EXPECT_EQ(std::u16string(out_->dmFormName), u"A3");
    EXPECT_TRUE(out_->dmFields & DM_FORMNAME);
    // An id the list does not hold changes no paper field.
    in_->dmPaperSize = 99;
    Merge();
    EXPECT_EQ(oem_->nPaperSize, 8);
    // The same id again changes nothing, even a size the record does not hold.
    SHORTSIZE odd = {1, 1};
    // A size no paper has. Applying paper 8 a second time would write 2970 over the 1, so the 1
    // proves that a repeated id is skipped.
    oem_->sizPaper = odd;
    in_->dmPaperSize = 8;
    Merge();
    s = oem_->sizPaper;
    EXPECT_EQ(s.cx, 1);
    // Both 256: the user size is refreshed.
    in_->dmPaperSize = 256;
    in_->dmPaperWidth = 2000;
    in_->dmPaperLength = 3000;
    Merge();
    // The record is already at 256 here, so this is the repeated-id case. Unlike a listed paper,
    // the user size is taken again: the width becomes 2222 and the length keeps its 3000.
    in_->dmPaperWidth = 2222;
    Merge();
    s = oem_->sizPaper;
    EXPECT_EQ(s.cx, 2222);
    EXPECT_EQ(s.cy, 3000);
}

TEST_F(MergeTest, CopiesTraysMediaResolutionCollate) {
    struct CopiesCase {
        short in;
        WORD out;
    } copies[] = {{0, 1}, {-4, 1}, {1, 1}, {9999, 9999}, {20000, 9999}};
    // Copies are limited to 1 through 9999: 0 and -4 are raised to 1, and 20000 is cut to 9999.
    for (const CopiesCase& c : copies) {
        in_->dmFields = DM_COPIES;
        in_->dmCopies = c.in;
        Merge();
        EXPECT_EQ(oem_->nCopies, c.out) << c.in;
    }
    in_->dmFields = DM_DEFAULTSOURCE | DM_MEDIATYPE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLLATE;
    in_->dmDefaultSource = 999;
    in_->dmMediaType = 99;
    in_->dmPrintQuality = 1200;
    in_->dmYResolution = 1200;
    in_->dmCollate = 1;
    // Neither tray 999 nor medium 99 is accepted, so the values noted here must still stand after
    // the merge.
    SHORT source = oem_->nDefaultSource;
    SHORT media = oem_->nMediaType;
    Merge();
    EXPECT_EQ(oem_->nDefaultSource, source);
    EXPECT_EQ(oem_->nMediaType, media);
    // One accepted resolution is written to three fields, which have to agree.
    EXPECT_EQ(oem_->nResoH, 1200);
    EXPECT_EQ(oem_->nResoV, 1200);
    EXPECT_EQ(oem_->nResoHV, 1200);
    EXPECT_EQ(out_->dmCollate, 1);
    EXPECT_EQ(out_->dmPrintQuality, 1200);
    EXPECT_EQ(out_->dmYResolution, 1200);
    in_->dmPrintQuality = 300;
    // 4 is neither DMCOLLATE_FALSE nor DMCOLLATE_TRUE, and the public collate still reads 1
    // afterwards.
    in_->dmCollate = 4;
    Merge();
    EXPECT_EQ(oem_->nResoH, 1200) << "a resolution the description does not list";
    EXPECT_EQ(out_->dmCollate, 1);
}

TEST_F(MergeTest, Colour) {
    in_->dmFields = DM_COLOR;
    in_->dmColor = DMCOLOR_MONOCHROME;
    // In this record 0 is a colour mode and 1 is monochrome. Starting at 0 makes the monochrome
    // request a visible change.
    oem_->nColorMode = 0;
    Merge();
    EXPECT_EQ(oem_->nColorMode, 1);
    EXPECT_EQ(out_->dmColor, DMCOLOR_MONOCHROME);
    in_->dmColor = DMCOLOR_COLOR;
    Merge();
    EXPECT_EQ(oem_->nColorMode, 0) << "the first SelectColor value that is not 1";
    EXPECT_EQ(out_->dmColor, DMCOLOR_COLOR);
}

TEST_F(MergeTest, ColourOnAMonoDriver) {
    ASSERT_EQ(devmodetest::InstallMonoPrinter(Installed(), Machine().Root() + "/mono"), "");
    in_->dmFields = DM_COLOR;
    in_->dmColor = DMCOLOR_COLOR;
    oem_->nColorMode = 0;
    // The printer name makes the difference: the same request with a null name yields 0 in the
    // Colour test, while this printer's driver has no colour to offer and the mode becomes 1.
    Merge(u"Q8450N Mono");
    EXPECT_EQ(oem_->nColorMode, 1);
}

TEST_F(MergeTest, DuplexAndAutomaticBinding) {
    struct Case {
        short duplex;
        short orientation;
        BYTE nDuplexBefore;
        BYTE nDuplex;
        BYTE nBinding;
    } cases[] = {
        {DMDUP_SIMPLEX, 1, 2, 1, 14},
        // The automatic edge of A4 (fed with a feed code) is the top one on a portrait sheet, the left one on
        // a landscape sheet; the binding is set only where the wanted edge differs.
        {DMDUP_VERTICAL, 1, 1, 2, 15},   // long side, portrait: left
        {DMDUP_HORIZONTAL, 1, 1, 2, 14}, // short side, portrait: top, the automatic edge
        {DMDUP_VERTICAL, 2, 1, 2, 17},   // long side, landscape: top
        {DMDUP_HORIZONTAL, 2, 1, 2, 14}, // short side, landscape: left, the automatic edge
        {7, 1, 2, 1, 14},                // other values ask for one side
        {DMDUP_HORIZONTAL, 1, 3, 3, 14}, // a booklet stays a booklet
    };
    for (const Case& c : cases) {
        oem_ = devmodetest::DefaultOemDev();
        // A4 printed on its own size (357 resolves to the document paper) with the automatic
        // binding, 14. The edges worked out in the table hold for this paper.
        oem_->nPaperSize = 9;
        oem_->nOutPaperSize = 357;
        oem_->nBinding = 14;
        // Starting from another value shows that the merge wrote the result. In the booklet row, 3
        // is both start and result because the duplex request must not replace it.
        oem_->nDuplex = c.nDuplexBefore;
        in_->dmFields = DM_DUPLEX | DM_ORIENTATION;
        in_->dmDuplex = c.duplex;
        in_->dmOrientation = c.orientation;
        Merge();
        EXPECT_EQ(oem_->nDuplex, c.nDuplex) << c.duplex << "/" << c.orientation;
        EXPECT_EQ(oem_->nBinding, c.nBinding) << c.duplex << "/" << c.orientation;
    }
}

TEST_F(MergeTest, DuplexWithFourEdgeBinding) {
    // Switches the model to four-edge binding, where the merge uses the low binding codes of the
    // table below instead of 14 to 17.
    q_->Cap()->Feature.fgBindingEdge = 1;
    struct Case {
        short duplex;
        BYTE orientation;
        BYTE binding;
        BYTE result;
    } cases[] = {
        {DMDUP_VERTICAL, 1, 7, 0},   {DMDUP_VERTICAL, 1, 1, 1},   {DMDUP_VERTICAL, 2, 0, 2},
        {DMDUP_HORIZONTAL, 1, 0, 6}, {DMDUP_HORIZONTAL, 2, 0, 4}, {DMDUP_HORIZONTAL, 2, 5, 5},
    };
    // A binding that already suits the requested side is kept, and another is replaced. For the
    // long side on a portrait sheet 1 stays 1, while 7 becomes 0.
    for (const Case& c : cases) {
        oem_ = devmodetest::DefaultOemDev();
        // The orientation has to come from the record, since the request names DM_DUPLEX alone.
        oem_->nOrientation = c.orientation;
        oem_->nBinding = c.binding;
        oem_->bNup = 0;
        in_->dmFields = DM_DUPLEX;
        in_->dmDuplex = c.duplex;
        Merge();
        EXPECT_EQ(oem_->nBinding, c.result) << c.duplex << "/" << int(c.orientation) << "/" << int(c.binding);
        EXPECT_EQ(out_->dmDuplex, c.duplex);
    }
}

TEST_F(MergeTest, CorrectionsFollowTheMerge) {
    oem_->nBinding = 3; // a four-edge code on a model without four-edge binding
    oem_->bNup = 1;
    oem_->nNup = 4; // 9-up
    oem_->nPageLayout = 1;
    oem_->nBookletOrder = 1;
    oem_->nStapleMode = 1;
    // The request names just the orientation, so the changes to binding, page layout and booklet
    // order come from the correction step that runs after the merge.
    in_->dmFields = DM_ORIENTATION;
    in_->dmOrientation = 2;
    Merge();
    EXPECT_EQ(oem_->nBinding, 14);
    EXPECT_EQ(oem_->nPageLayout, 4);
    EXPECT_EQ(oem_->nBookletOrder, 3);
    EXPECT_EQ(oem_->nStapleMode, 1) << "the staple correction is not part of the merge";
}

// The spreadsheet rule: with the per-user Excel job control on, Excel's duplex request is not merged, and
// inside Excel the public duplex of a DEVMODE of Excel 14 or later is one-sided.
TEST_F(MergeTest, TheSpreadsheetRule) {
    struct Case {
        DWORD control;
        DWORD version;
        BYTE nDuplex;   // after merging a long-side request into a one-sided record
        short dmDuplex; // public duplex of the result
    } cases[] = {
        {1, 14, 1, DMDUP_SIMPLEX},
        {1, 12, 1, DMDUP_SIMPLEX},
        {0, 14, 2, DMDUP_VERTICAL},
        {0, 12, 2, DMDUP_VERTICAL},
    };
    for (const Case& c : cases) {
        SetExcelJobCtrl(c.control);
        oem_ = devmodetest::DefaultOemDev();
        // The record starts one-sided, so a 2 can only come from the merged request. This is also
        // why the version 12 row with the control on ends one-sided in public: the record itself
        // never became two-sided.
        oem_->nDuplex = 1;
        oem_->nBinding = 14;
        oem_->dwProcessVersion = c.version;
        SetProcessName(u"excel.exe");
        in_->dmFields = DM_DUPLEX | DM_ORIENTATION;
        in_->dmOrientation = 1; // portrait
        in_->dmDuplex = DMDUP_VERTICAL;
        // The job control is stored with the installed printer, so the merge can find it only
        // through the printer's name.
        Merge(PrinterName().c_str());
        EXPECT_EQ(oem_->nDuplex, c.nDuplex) << c.control << "/" << c.version;
        EXPECT_EQ(out_->dmDuplex, c.dmDuplex) << c.control << "/" << c.version;
    }
}

TEST_F(MergeTest, InsideExcelThePublicDuplexOfNewDevmodesIsOneSided) {
    Machine().Set("image", "EXCEL.EXE");
    Machine().Set("image_version", "14.0.7000.0");
    ASSERT_TRUE(DmIsExcelProcess());
    struct Case {
        DWORD control;
        DWORD version;
        short dmDuplex;
    } cases[] = {
        {1, 14, DMDUP_SIMPLEX},
        {1, 16, DMDUP_SIMPLEX},
        {1, 12, DMDUP_VERTICAL}, // an older Excel's DEVMODE keeps its value
        {0, 14, DMDUP_VERTICAL},
    };
    for (const Case& c : cases) {
        SetExcelJobCtrl(c.control);
        oem_->nDuplex = 2;
        // On a portrait sheet 15 binds the left, long edge, so the public value is DMDUP_VERTICAL
        // unless the spreadsheet rule overrides it.
        oem_->nBinding = 15;
        oem_->nOrientation = 1;
        oem_->dwProcessVersion = c.version;
        out_->dmDuplex = DMDUP_VERTICAL;
        // The rebuild is called without a merge before it. The record stays two-sided throughout,
        // and a one-sided result comes from the rule alone.
        Prc_UpdateCmnDModeArea(out_.get(), oem_.get(), nullptr, nullptr, PrinterName().c_str());
        EXPECT_EQ(out_->dmDuplex, c.dmDuplex) << c.control << "/" << c.version;
    }
    Machine().Set("image", "WINWORD.EXE");
    EXPECT_FALSE(DmIsExcelProcess());
    // Control and version now match the first row of the table; just the running process differs,
    // and the rule no longer applies.
    SetExcelJobCtrl(1);
    oem_->dwProcessVersion = 14;
    Prc_UpdateCmnDModeArea(out_.get(), oem_.get(), nullptr, nullptr, PrinterName().c_str());
    EXPECT_EQ(out_->dmDuplex, DMDUP_VERTICAL);
}

TEST_F(MergeTest, ThePublicPartFromTheSettings) {
    oem_->nTTFont = 1;
    oem_->nMediaType = -2;
    oem_->nPaperSize = 9;
    std::u16string longName(40, u'P');
    Prc_UpdateCmnDModeArea(out_.get(), oem_.get(), nullptr, nullptr, longName.c_str());
    // dmDeviceName has 32 units, so 31 characters of the 40 fit before the terminator.
    EXPECT_EQ(std::u16string(out_->dmDeviceName), longName.substr(0, 31));
    EXPECT_EQ(out_->dmTTOption, DMTT_DOWNLOAD);
    EXPECT_EQ(out_->dmMediaType, 0xFFFFFFFEu) << "sign-extended";
    EXPECT_EQ(std::u16string(out_->dmFormName), u"A4");
    oem_->nTTFont = 2;
    // A marker: font setting 2 has no public counterpart written for it, so the old value has to
    // stay.
    out_->dmTTOption = 77;
    // With a paper the list does not hold, the rebuild must clear the whole form name and drop
    // DM_FORMNAME, leaving DM_COLLATE as the sole field bit.
    oem_->nPaperSize = 99;
    out_->dmFields = DM_FORMNAME;
    Prc_UpdateCmnDModeArea(out_.get(), oem_.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(out_->dmTTOption, 77);
    EXPECT_EQ(out_->dmFields, static_cast<DWORD>(DM_COLLATE));
    for (WCHAR ch : out_->dmFormName)
        EXPECT_EQ(ch, 0);
}

TEST_F(MergeTest, FactorySettings) {
    EXPECT_EQ(Prc_GetDriverVersion(), 256u);
    auto oem = Zeroed<OEMDEV>();
    auto dm = Zeroed<DEVMODEW>();
    EXPECT_EQ(Prc_ResetDocDMode(dm.get(), oem.get(), nullptr, PrinterName().c_str()), 1);
    EXPECT_EQ(std::memcmp(oem.get(), GetBuiltinDefaultOEMDev(), sizeof(OEMDEV)), 0);
    EXPECT_EQ(dm->dmPaperSize, oem->nPaperSize);
    // A stored first preset of the right size replaces the settings whole; another size is ignored.
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    auto preset = devmodetest::DefaultOemDev();
    preset->nCopies = 42;
    // Four bytes short of a full record, so this preset has to be passed over and the 42 copies
    // must not appear.
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), REG_BINARY,
                              reinterpret_cast<BYTE*>(preset.get()), OEMDEV_SIZE - 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The public record may be null; the settings are still reset.
    Prc_ResetDocDMode(nullptr, oem.get(), nullptr, PrinterName().c_str());
    EXPECT_NE(oem->nCopies, 42);
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), REG_BINARY,
                              reinterpret_cast<BYTE*>(preset.get()), OEMDEV_SIZE),
              static_cast<DWORD>(ERROR_SUCCESS));
    Prc_ResetDocDMode(nullptr, oem.get(), nullptr, PrinterName().c_str());
    EXPECT_EQ(oem->nCopies, 42);
    ClosePrinter(h);

    auto dev = Zeroed<DEVDMODE>();
    // Filled with 0xCC so that the zeros expected below must have been written by the reset and
    // cannot be left over from allocation.
    std::memset(dev.get(), 0xCC, sizeof(DEVDMODE));
    EXPECT_EQ(Prc_ResetDevDMode(dev.get(), nullptr, nullptr), 1);
    EXPECT_EQ(dev->dwHeader1, 2u);
    EXPECT_EQ(dev->dwHeader2, 7u);
    EXPECT_EQ(dev->dwHeader3, 0u);
    EXPECT_EQ(std::memcmp(&dev->DevOption, GetBuiltinDefaultDevOption(), sizeof(DEVOPTION)), 0);
    EXPECT_EQ(dev->byRenderTable[0], 0);
    EXPECT_EQ(Prc_NormalizeDMode(dm.get(), oem.get(), nullptr, nullptr, dev.get()), 1);
}

} // namespace
