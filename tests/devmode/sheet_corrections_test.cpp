// The corrections on a sheet's working settings for each kind of sheet, the plug-in checks of EMF spooling,
// FixAllSettings, the N-up tables of a sheet, the printer host of the work area, the custom-paper check of a
// server form and the automatic zoom of the merge.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <custpaper.h>
#include <devmode.h>
#include <uisheet.h>

#include "devmode_support.hpp"
#include "sheet_fixture.hpp"

#include <testkit/printer_fixture.hpp>

namespace {

using sheettest::CoreSheet;
using sheettest::PluginDocSheet;
using sheettest::PluginPrinterSheet;

class SheetCorrectionsTest : public testkit::PrinterTest {
protected:
    // Cap() dereferences q_, so the model must exist before a test body runs. A failed ASSERT here
    // is fatal, and GoogleTest then skips the body.
    void SetUp() override {
        PrinterTest::SetUp();
        q_ = std::make_unique<devmodetest::Q8450N>();
        ASSERT_TRUE(q_->ok());
    }
    // The tests write through this pointer to change what the model can do, and a flag stays as
    // set until the next write. Set the flags before the call that depends on them.
    PCMNDCDATA Cap() { return q_->Cap(); }
    // Settings that no correction touches.
    static void Plain(POEMDEV p) {
        // The copy of the whole record has to come first, because it would wipe out the fields set
        // below.
        std::memcpy(p, GetBuiltinDefaultOEMDev(), sizeof(OEMDEV));
        p->nOrientation = 1;
        p->bNup = 0;
        p->bLayout = 0;
        p->nDuplex = 1;
        p->nPaperSize = 9;
        p->nOutPaperSize = 357;
        p->nBinding = 14;
    }
    std::unique_ptr<devmodetest::Q8450N> q_;
};

// One (settings before, change, settings after) row.
struct Row {
    // A row is played as before, fix, after: before edits a record that Plain has just reset, fix
    // receives only the page, and after inspects the record that fix should have reached. The
    // result is 1 when something was changed and 0 when not.
    const char* what;
    std::function<void(POEMDEV)> before;
    INT (*fix)(LPCPROPSHEETPAGEW);
    std::function<bool(const OEMDEV*)> after;
    INT result;
};

// Runs the same rows against three record layouts. The settings are written through a direct
// pointer to the OEMDEV while the correction gets only the page, so a row passes only if the
// correction finds that same OEMDEV from the page.
TEST_F(SheetCorrectionsTest, CtxCorrectionsOnEachKindOfSheet) {
    Cap()->Feature.fgBindingEdge = 1;
    Row rows[] = {
        {"portrait 2-up turns LongEdgeLeft into LongEdgeTop",
         [](POEMDEV p) {
             // nNup is an index, not a page count: 1 is 2-up here and 4 is 9-up in the next row.
             // Two portrait pages make a landscape sheet, so binding 0 becomes 2.
             p->bNup = 1;
             p->nNup = 1;
             p->nBinding = 0;
         },
         FixBindingEdgeCtx, [](const OEMDEV* p) { return p->nBinding == 2; }, 1},
        {"9-up with page order 1 gives 4",
         [](POEMDEV p) {
             p->bNup = 1;
             p->nNup = 4;
             p->nPageLayout = 1;
         },
         FixPageLayoutCtx, [](const OEMDEV* p) { return p->nPageLayout == 4; }, 1},
        {"booklet order 2 on a landscape document gives 4",
         [](POEMDEV p) {
             // Orientation is what decides here: order 2 becomes 4 on this landscape document,
             // while the next row keeps the same order on the portrait one that Plain sets up.
             p->nOrientation = 2;
             p->nBookletOrder = 2;
         },
         FixBookletOrderCtx, [](const OEMDEV* p) { return p->nBookletOrder == 4; }, 1},
        {"booklet order 2 on a portrait document stays", [](POEMDEV p) { p->nBookletOrder = 2; },
         FixBookletOrderCtx, [](const OEMDEV* p) { return p->nBookletOrder == 2; }, 0},
        {"layout mode 2 on a portrait sheet gives 4", [](POEMDEV p) { p->nLayoutMode = 2; }, FixLayoutModeCtx,
         [](const OEMDEV* p) { return p->nLayoutMode == 4; }, 1},
        {"staple 3 bound on the top edge takes its substitute",
         [](POEMDEV p) {
             p->nBinding = 17;
             p->nStapleMode = 3;
         },
         FixStapleModeCtx, [](const OEMDEV* p) { return p->nStapleMode == 5; }, 1},
    };
    // A start-up substitute: on the top edge "1 Staple (Left Top)" (3) becomes "2 Staples (Left)" (5).
    PCMNDCFINISHOPTION staple = Cap()->pStaple;
    // The staple row expects the 5 written into this table. Patching it after the rows are built
    // is fine, since their lambdas do not run until the loop below, but it must happen before that
    // loop.
    ASSERT_NE(staple, nullptr);
    staple[1].aBind[2] = CMNDCBINDCONFLICT{1, 0, 5, 0};

    // The three sheets have to outlive the kinds array, which holds bare pointers into them.
    CoreSheet core;
    PluginDocSheet doc;
    PluginPrinterSheet prn;
    // Here oem is the record that the corrections must reach from ctx: inside the SELFDMODE for
    // the core, behind the OEMUIPSPARAM block for the plug-in document, and embedded in the record
    // itself for the plug-in printer, not the one of its document.
    struct Kind {
        const char* name;
        LPCPROPSHEETPAGEW ctx;
        POEMDEV oem;
    } kinds[] = {{"UI core", core.Ctx(), core.Oem()},
                 {"plug-in document", doc.Ctx(), doc.oem.get()},
                 {"plug-in printer", prn.Ctx(), prn.Oem()}};
    for (const Kind& k : kinds) {
        for (const Row& r : rows) {
            // Resetting before each row keeps the rows independent. The landscape booklet row
            // leaves orientation 2 behind, for example, and the portrait row after it would then
            // see a landscape document and give 4 instead of 2.
            Plain(k.oem);
            r.before(k.oem);
            EXPECT_EQ(r.fix(k.ctx), r.result) << k.name << ": " << r.what;
            EXPECT_TRUE(r.after(k.oem)) << k.name << ": " << r.what;
        }
    }

    // Without the four-edge binding the sheet variant leaves the binding alone (the record variant would
    // make it 14); a sheet without settings changes nothing.
    Cap()->Feature.fgBindingEdge = 0;
    Plain(core.Oem());
    core.Oem()->nBinding = 3;
    EXPECT_EQ(FixBindingEdgeCtx(core.Ctx()), 0);
    EXPECT_EQ(core.Oem()->nBinding, 3);
    // Cuts the context off from its settings. The SELFDMODE itself still exists, so Oem() stays
    // valid, but nothing can be reached from the page any more.
    core.record.Put<PSELFDMODE>(5776, nullptr);
    for (const Row& r : rows)
        EXPECT_EQ(r.fix(core.Ctx()), 0) << r.what;
    EXPECT_EQ(FixPageLayoutCtx(nullptr), 0);
    // -1 means that there are no settings to judge by, which callers must tell apart from 0 for a
    // portrait sheet and 1 for a landscape one.
    EXPECT_EQ(IsLandscapeSheetCtx(core.Ctx()), -1);

    Plain(doc.oem.get());
    // 2-up turns the sheet against the document: portrait pages side by side give a landscape
    // sheet (1), and with orientation 2 the same layout gives a portrait one (0).
    doc.oem->bNup = 1;
    doc.oem->nNup = 1;
    EXPECT_EQ(IsLandscapeSheetCtx(doc.Ctx()), 1);
    doc.oem->nOrientation = 2;
    EXPECT_EQ(IsLandscapeSheetCtx(doc.Ctx()), 0);
}

TEST_F(SheetCorrectionsTest, PosterAndBookletWithoutEmfSpooling) {
    // The fallback values are read from the built-in defaults instead of being written out. The
    // asserts below make sure they differ from 8 and 3, because the loop derives the expected
    // return values from that difference.
    BYTE defaultNup = GetBuiltinDefaultOEMDev()->nNup;
    BYTE defaultDuplex = GetBuiltinDefaultOEMDev()->nDuplex;
    ASSERT_NE(defaultNup, 8);
    ASSERT_NE(defaultDuplex, 3);
    // The EMF-spooling item of the host and a raw-only queue.
    OPTITEM emf = {};
    // The host's item is recognised by this resource number stored in the name pointer, so pName
    // is not a readable string.
    emf.pName = MAKEINTRESOURCEW(419);
    // A copy of the installed printer's setup with another name and attributes, so the queues are
    // meant to differ in being raw-only and not in their driver.
    testkit::PrinterSetup raw = Installed();
    raw.printerName = u"Q8450N Raw";
    raw.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(raw, &message), 0u) << message;
    HANDLE hRaw = nullptr;
    ASSERT_TRUE(OpenPrinterW(raw.printerName.data(), &hRaw, nullptr));
    HANDLE hPlain = Open();
    ASSERT_NE(hPlain, nullptr);

    // One combination of model features, queue, host item and Windows version, with the values
    // that poster (nNup 8) and booklet (nDuplex 3) should have afterwards. An unchanged 8 or 3
    // means that the check returns 0.
    struct Case {
        const char* what;
        INT posterFeature;
        INT booklet; // BookletPrint
        bool rawOnly;
        LONG emfSel; // 1: EMF spooling off
        const char* winver;
        BYTE nupAfter;    // of nNup 8
        BYTE duplexAfter; // of nDuplex 3
    } cases[] = {
        {"spooling EMF on a normal queue keeps both", 1, 1, false, 0, "10.0.19045", 8, 3},
        {"a raw-only queue loses both", 1, 1, true, 0, "10.0.19045", defaultNup, defaultDuplex},
        {"EMF spooling off loses both", 1, 1, false, 1, "10.0.19045", defaultNup, defaultDuplex},
        {"on NT 4.0 the EMF item is not asked", 1, 1, false, 1, "4.0.1381", 8, 3},
        {"without the poster feature the poster goes", 0, 1, false, 0, "10.0.19045", defaultNup, 3},
        {"a booklet the driver imposes stays", 1, 0, true, 0, "10.0.19045", defaultNup, 3},
    };
    for (const Case& c : cases) {
        Machine().Set("winver", c.winver);
        Cap()->Feature.fgPoster = c.posterFeature;
        Cap()->Feature.fgBookletPrint = c.booklet;
        PluginPrinterSheet prn; // the checks act on its document record
        // The public DEVMODE has to follow the private record: when the booklet is dropped and
        // duplex falls back to 1, dmDuplex must go from vertical to simplex.
        DEVMODEW publicDm{};
        publicDm.dmDuplex = DMDUP_VERTICAL;
        prn.doc.host.cuip.Put<PDEVMODEW>(48, &publicDm);
        // The printer handle in the host's block is what makes the queue raw-only or normal for
        // the checks.
        prn.doc.host.uips.Put<HANDLE>(16, c.rawOnly ? hRaw : hPlain);
        emf.Sel = c.emfSel;
        prn.doc.Items(&emf, 1);
        POEMDEV oem = prn.doc.oem.get();
        std::memcpy(oem, GetBuiltinDefaultOEMDev(), sizeof(OEMDEV));
        oem->bNup = 1;
        oem->nNup = 8;
        oem->nDuplex = 3;
        // Both pages lead to the same document record and the same public DEVMODE. The first pass
        // may have replaced the values, so they are set again before the second one.
        for (LPCPROPSHEETPAGEW ctx : {prn.Ctx(), prn.doc.Ctx()}) {
            oem->nNup = 8;
            oem->nDuplex = 3;
            publicDm.dmDuplex = DMDUP_VERTICAL;
            EXPECT_EQ(FixPosterNoEmf(ctx), c.nupAfter != 8 ? 1 : 0) << c.what;
            EXPECT_EQ(FixBookletNoEmf(ctx), c.duplexAfter != 3 ? 1 : 0) << c.what;
            EXPECT_EQ(oem->nNup, c.nupAfter) << c.what;
            EXPECT_EQ(oem->nDuplex, c.duplexAfter) << c.what;
            EXPECT_EQ(publicDm.dmDuplex, c.duplexAfter == 1 ? DMDUP_SIMPLEX : DMDUP_VERTICAL) << c.what;
        }
    }

    // The UI core's own sheet keeps both, whatever its printer.
    Machine().Set("winver", "10.0.19045");
    // With the poster feature off and a raw-only printer, a plug-in sheet would lose its poster
    // and its booklet. The core sheet below must keep them under the same conditions.
    Cap()->Feature.fgPoster = 0;
    Cap()->Feature.fgBookletPrint = 1;
    CoreSheet core;
    core.record.Put<HANDLE>(3152, hRaw);
    core.Oem()->bNup = 1;
    core.Oem()->nNup = 8;
    core.Oem()->nDuplex = 3;
    EXPECT_EQ(FixPosterNoEmf(core.Ctx()), 0);
    EXPECT_EQ(FixBookletNoEmf(core.Ctx()), 0);
    EXPECT_EQ(core.Oem()->nNup, 8);
    EXPECT_EQ(core.Oem()->nDuplex, 3);
    EXPECT_EQ(FixPosterNoEmf(nullptr), 0);
    ClosePrinter(hRaw);
    ClosePrinter(hPlain);
}

// Checks that corrections go into the record passed in while the sheet's own settings come back
// byte for byte, and then the case where both are the same record.
TEST_F(SheetCorrectionsTest, FixAllSettingsCorrectsTheGivenRecordAndKeepsTheSheet) {
    Cap()->Feature.fgBindingEdge = 1;
    CoreSheet core;
    core.record.Put<HANDLE>(3152, Open());
    Plain(core.Oem());
    // 6 differs from the record's 5 and from its corrected 0, so a mix-up of the two records would
    // show in the checks below.
    core.Oem()->nPageLayout = 6;
    OEMDEV working;
    std::memcpy(&working, core.Oem(), sizeof(OEMDEV));

    auto record = devmodetest::Zeroed<OEMDEV>();
    Plain(record.get());
    record->bNup = 1;
    record->nNup = 1; // portrait 2-up: a landscape sheet
    record->nBinding = 0;
    record->nPageLayout = 5;
    EXPECT_EQ(FixAllSettings(core.Ctx(), record.get()), 1);
    EXPECT_EQ(record->nBinding, 2);
    EXPECT_EQ(record->nPageLayout, 0);
    EXPECT_EQ(std::memcmp(&working, core.Oem(), sizeof(OEMDEV)), 0) << "the sheet's settings are restored";

    // Nothing to correct: 0, and the record is unchanged.
    OEMDEV copy;
    // The record has just been corrected, so a second run also shows that one pass settles it and
    // that a corrected value does not trigger another correction.
    std::memcpy(&copy, record.get(), sizeof(OEMDEV));
    EXPECT_EQ(FixAllSettings(core.Ctx(), record.get()), 0);
    EXPECT_EQ(std::memcmp(&copy, record.get(), sizeof(OEMDEV)), 0);

    // The sheet's own settings as the record.
    core.Oem()->bNup = 1;
    // Here the record is the sheet's own settings, so putting the sheet back must not undo the
    // correction: 9-up with order 1 has to end as 4.
    core.Oem()->nNup = 4;
    core.Oem()->nPageLayout = 1;
    EXPECT_EQ(FixAllSettings(core.Ctx(), core.Oem()), 1);
    EXPECT_EQ(core.Oem()->nPageLayout, 4);

    EXPECT_EQ(FixAllSettings(nullptr, record.get()), 0);
    EXPECT_EQ(FixAllSettings(core.Ctx(), nullptr), 0);
    core.record.Put<PSELFDMODE>(5776, nullptr);
    EXPECT_EQ(FixAllSettings(core.Ctx(), record.get()), 0);
    // The handle was stored nowhere but in the record, so it is read back from there to be closed.
    ClosePrinter(core.record.Get<HANDLE>(3152));
}

// On a printer whose driver is the "Mono" one, FixAllSettings also sets the mono defaults into the record,
// but that change alone does not count in its result.
TEST_F(SheetCorrectionsTest, FixAllSettingsSetsMonoDefaultsWithoutCountingThem) {
    ASSERT_EQ(devmodetest::InstallMonoPrinter(Installed(), Machine().Root() + "/mono"), "");
    std::u16string monoName = u"Q8450N Mono";
    HANDLE hMono = nullptr;
    ASSERT_TRUE(OpenPrinterW(monoName.data(), &hMono, nullptr));
    HANDLE hColour = Open();
    ASSERT_NE(hColour, nullptr);
    // The printer handle is the one input that differs between the cases. In colourAfter, 1 is
    // mono and 0 is colour.
    struct Case {
        const char* what;
        HANDLE printer;
        BYTE colourAfter;
    } cases[] = {{"a mono driver", hMono, 1}, {"a colour driver", hColour, 0}};
    for (const Case& c : cases) {
        CoreSheet core;
        core.record.Put<HANDLE>(3152, c.printer);
        Plain(core.Oem());
        core.Oem()->nColorMode = 0;
        OEMDEV working;
        std::memcpy(&working, core.Oem(), sizeof(OEMDEV));
        auto record = devmodetest::Zeroed<OEMDEV>();
        Plain(record.get());
        record->nColorMode = 0; // colour
        // The result is 0 in both cases although the mono driver changes nColorMode from 0 to 1,
        // so a caller cannot take 0 to mean that the record is untouched.
        EXPECT_EQ(FixAllSettings(core.Ctx(), record.get()), 0) << c.what;
        EXPECT_EQ(record->nColorMode, c.colourAfter) << c.what;
        EXPECT_EQ(std::memcmp(&working, core.Oem(), sizeof(OEMDEV)), 0) << c.what;
    }
    ClosePrinter(hMono);
    ClosePrinter(hColour);
}

// A host block without an item list, or without the EMF item, counts as spooling EMF.
TEST_F(SheetCorrectionsTest, EmfSpoolingWithoutTheHostsItem) {
    PluginDocSheet doc;
    // This item has the same selection as the switched-off EMF item but another number. Its case
    // still expects 1, which shows that the item is matched by pName and not by Sel alone.
    OPTITEM other = {};
    other.pName = MAKEINTRESOURCEW(420);
    other.Sel = 1;
    OPTITEM emf = {};
    emf.pName = MAKEINTRESOURCEW(419);
    emf.Sel = 1;
    struct Case {
        const char* what;
        POPTITEM items;
        DWORD count;
        INT on;
    } cases[] = {
        {"no item list", nullptr, 0, 1},
        {"a count without a list", nullptr, 3, 1},
        {"only another item", &other, 1, 1},
        {"the EMF item switched off", &emf, 1, 0},
    };
    for (const Case& c : cases) {
        // IsEmfSpoolOn takes the document record itself, not the property page that the
        // corrections take.
        doc.Items(c.items, c.count);
        EXPECT_EQ(IsEmfSpoolOn(doc.record.Bytes()), c.on) << c.what;
    }
    doc.record.Put<BYTE*>(32, nullptr);
    EXPECT_EQ(IsEmfSpoolOn(doc.record.Bytes()), 1) << "no common-UI block";
    EXPECT_EQ(IsEmfSpoolOn(nullptr), 1);
}

TEST_F(SheetCorrectionsTest, NupTableOfASheet) {
    CoreSheet core;
    PluginDocSheet doc;
    // The version matters for the plug-in sheet: on 4.0 it gets tables of its own, while the core
    // sheet gets "Nup" there too. The 5.0 row places the change between 4.0 and 5.0.
    struct Case {
        const char* winver;
        bool core;
        BOOL withoutPosters;
        const char* table;
    } cases[] = {
        {"10.0.19045", true, FALSE, "Nup"},         {"10.0.19045", true, TRUE, "Nup_NoPoster1"},
        {"10.0.19045", false, FALSE, "Nup"},        {"4.0.1381", true, FALSE, "Nup"},
        {"4.0.1381", false, FALSE, "Nup_Poster"},   {"4.0.1381", false, TRUE, "Nup_NoPoster2"},
        {"5.0.2195", false, TRUE, "Nup_NoPoster1"},
    };
    for (const Case& c : cases) {
        // The same two sheets serve all the cases, so the version has to be in place before the
        // call and must not be remembered from an earlier one.
        Machine().Set("winver", c.winver);
        EXPECT_EQ(GetNupItemTable(c.core ? core.Ctx() : doc.Ctx(), c.withoutPosters),
                  StartupNupTable(c.table))
            << c.winver << (c.core ? " core " : " plug-in ") << c.withoutPosters;
    }
    EXPECT_EQ(GetNupItemTable(nullptr, FALSE), nullptr);
}

TEST_F(SheetCorrectionsTest, PrinterHostOfTheWorkArea) {
    CoreSheet core;
    // The device options lie inside the SELFDMODE, so writing them here changes what the context
    // reads without going through a dialog.
    PDEVOPTION option = reinterpret_cast<PDEVOPTION>(reinterpret_cast<BYTE*>(core.self.get()) + 8036);
    PSHEETWORK work = UiGetSheetWork(core.Ctx());
    // The raw address of the host field, 208 bytes into the work area at 52086. A byte pointer
    // lets the test also look at the byte just behind the field.
    BYTE* field = core.record.At(52086 + 208);

    // 2: the stored host name, converted and cut whole within the 64-byte field.
    option->nDestCustomize = 2;
    std::u16string host = u"printer.example";
    // The copy includes the terminator: 15 characters and the zero make 32 bytes.
    std::memcpy(option->szHostAddress, host.c_str(), (host.size() + 1) * 2);
    GetPrinterHostCtx(nullptr, core.Ctx());
    EXPECT_STREQ(reinterpret_cast<char*>(field), "printer.example");
    // 64 characters and a terminator would need 65 bytes, so 63 characters must remain. The record
    // starts zeroed, so a nonzero byte at index 64 would mean a write past the field.
    for (int i = 0; i < 64; ++i)
        option->szHostAddress[i] = u'a' + (i % 26);
    GetPrinterHostCtx(nullptr, core.Ctx());
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(field)), 63u);
    EXPECT_EQ(field[64], 0) << "nothing past the field";

    // 0: by the port rules; a file port has no address, which zeroes the field.
    option->nDestCustomize = 0;
    // The port rules need a printer to ask. The field still holds the 63 letters from the step
    // before, so finding zeroes afterwards proves that it was cleared.
    core.record.Put<HANDLE>(3152, Open());
    GetPrinterHostCtx(nullptr, core.Ctx());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(field[i], 0) << i;
    ClosePrinter(core.record.Get<HANDLE>(3152));

    // Any other value leaves the field alone.
    option->nDestCustomize = 1;
    std::strcpy(work->szPrinterHost, "kept");
    GetPrinterHostCtx(nullptr, core.Ctx());
    EXPECT_STREQ(work->szPrinterHost, "kept");
    // Without a page there is nothing to compare, so this step passes by returning.
    GetPrinterHostCtx(nullptr, nullptr);
}

TEST_F(SheetCorrectionsTest, ServerFormCheckAndItsOutputFlag) {
    DEVOPTION option;
    ResetDevOption(&option);
    WCHAR name[32] = u"Form X";
    FORM_INFO_1W form = {};
    form.pName = name;
    // The sizes are in thousandths of a millimetre, as in FORM_INFO_1, so 150000 by 200000 is 150
    // by 200 mm.
    struct Case {
        LONG w, l; // 0.001 mm
        const char16_t* name;
        BOOL accepted;
        INT output;
    } cases[] = {
        {150000, 200000, u"Form X", TRUE, 1},    // inside the user-paper range
        {2100000, 2970000, u"Form X", FALSE, 0}, // outside every range
        {150000, 200000, u"A4", FALSE, 0},       // the name of a device paper
        {250000, 600000, u"Form X", TRUE, 1},    // long paper
        {200000, 150000, u"Form X", FALSE, 0},   // wider than long on a model that forbids it
    };
    for (const Case& c : cases) {
        form.Size.cx = c.w;
        form.Size.cy = c.l;
        // form.pName points at this buffer, so overwriting it renames the form. The terminator
        // must be copied as well, or "A4" would keep the tail of "Form X".
        std::memcpy(name, c.name, (std::char_traits<char16_t>::length(c.name) + 1) * 2);
        // 7 is neither of the expected results, so the check must write the flag on refusal too
        // and not only on acceptance.
        INT output = 7;
        EXPECT_EQ(CustPaper_CheckEntry(nullptr, &form, &output, &option), c.accepted) << c.w << "x" << c.l;
        EXPECT_EQ(output, c.output) << c.w << "x" << c.l;
    }
    // The name of a custom paper.
    CUSTOMPAPERDATA custom = {};
    // The size is one that passes, so the refusal comes from the name clash alone. The same form
    // is accepted below without the list, and both calls show that the output flag is optional.
    custom.nCount = 1;
    std::memcpy(custom.Papers[0].szName, u"Form X", sizeof(u"Form X"));
    std::memcpy(name, u"Form X", sizeof(u"Form X"));
    form.Size.cx = 150000;
    form.Size.cy = 200000;
    EXPECT_FALSE(CustPaper_CheckEntry(&custom, &form, nullptr, &option));
    EXPECT_TRUE(CustPaper_CheckEntry(nullptr, &form, nullptr, &option));
}

TEST_F(SheetCorrectionsTest, MergeFitsTheZoomWhenItIsAutomatic) {
    auto oem = devmodetest::DefaultOemDev();
    oem->nPaperSize = 9;
    oem->nOutPaperSize = 9;
    oem->bLayout = 0;
    oem->nDuplex = 1;
    oem->nScale = 100;
    auto out = devmodetest::Zeroed<DEVMODEW>();
    auto in = devmodetest::Zeroed<DEVMODEW>();
    in->dmSize = sizeof(DEVMODEW);
    in->dmSpecVersion = 0x401;
    // This bit marks dmPaperSize as valid; without it the paper size set below would not count as
    // given.
    in->dmFields = DM_PAPERSIZE;
    in->dmPaperSize = 8; // A3 onto the A4 output paper
    DEVOPTION option;
    ResetDevOption(&option);

    oem->bScaleAuto = 0;
    Prc_MergeDMode(out.get(), oem.get(), nullptr, in.get(), nullptr, &option);
    EXPECT_EQ(oem->nPaperSize, 8);
    EXPECT_EQ(oem->nScale, 100);
    // The first merge left paper 8 in the record, so A4 is put back to make the second merge see
    // the same change from A4 to A3.
    oem->nPaperSize = 9;
    oem->bScaleAuto = 1;
    Prc_MergeDMode(out.get(), oem.get(), nullptr, in.get(), nullptr, &option);
    EXPECT_EQ(oem->nPaperSize, 8);
    // A4 is 210 mm wide and A3 297 mm, which gives 70.7 percent. The expected 70 shows that the
    // fraction is cut off, not rounded up to 71.
    EXPECT_EQ(oem->nScale, 70);
}

} // namespace
