// The sheet accessors on the three record layouts (offsets typed from the layouts), the null and fallback
// contexts, the host's option items, the operating-system class, the unit helpers and the automatic zoom.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <vector>

#include <devmode.h>
#include <uisheet.h>

#include "devmode_support.hpp"
#include "sheet_fixture.hpp"

#include <testkit/fixture.hpp>
#include <testkit/printer_fixture.hpp>

namespace {

using sheettest::CoreSheet;
using sheettest::PluginDocSheet;
using sheettest::PluginPrinterSheet;

// Checks the accessors that property sheet code uses to reach its data, then the option item
// updates, the OEM callback, the system queries, the unit helpers and the fit zoom. The helper
// below turns a returned pointer into a byte pointer so that it can be compared with a record
// address plus an offset. Most accessor tests write marker values at fixed offsets of a fake
// record, ask an accessor through the sheet context and compare. Changing a record layout
// therefore means changing the offsets here too. Host calls are recorded in globals, which a test
// must reset before counting.
BYTE* B(void* p) {
    return static_cast<BYTE*>(p);
}

TEST(SheetAccessTest, UiCoreContext) {
    CoreSheet core(true);
    BYTE* rec = core.record.Bytes();
    BYTE* self = B(core.self.get());
    // The handle is never used, just compared, so any recognisable value will do.
    core.record.Put<HANDLE>(3152, reinterpret_cast<HANDLE>(0x1234));
    core.record.Put<DWORD>(5760, 1);
    core.record.Put<DWORD>(5768, 3);
    core.record.Put<DWORD>(51904, 0x77);
    LPCPROPSHEETPAGEW ctx = core.Ctx();

    EXPECT_EQ(UiIsCoreSheet(ctx), 1);
    EXPECT_EQ(UiIsCorePrinterSheet(ctx), 1);
    EXPECT_EQ(UiGetSheetType(ctx), 1);
    EXPECT_EQ(B(UiGetPrivDevmode(ctx)), self + 224);
    EXPECT_EQ(B(UiGetPublicDevmode(ctx)), self);
    EXPECT_EQ(B(UiGetDevOption(ctx)), self + 8036);
    EXPECT_EQ(B(UiGetDevUserName(ctx)), self + 9540);
    EXPECT_EQ(UiGetPrinterHandle(ctx), reinterpret_cast<HANDLE>(0x1234));
    EXPECT_EQ(B(UiGetSheetWork(ctx)), rec + 52086);
    EXPECT_EQ(UiGetDevTrayInfo(ctx), rec + 127408);
    EXPECT_EQ(B(UiGetDlgBackupDevmode(ctx)), rec + 44232);
    EXPECT_EQ(B(UiGetSheetBackupDevmode(ctx)), rec + 28888);
    EXPECT_EQ(UiGetSheetHostFlag(ctx), 0x77u);
    EXPECT_EQ(UiGetPluginFlags(ctx), 0u);
    EXPECT_EQ(UiIsEmfSpoolOn(ctx), 1);
    EXPECT_EQ(UiGetPluginDocRecord(ctx), nullptr);
    UiMarkSheetChanged(ctx);
    // Marking the sheet as changed writes a word of the record itself, so it is read back from
    // there.
    EXPECT_EQ(core.record.Get<DWORD>(51920), 1u);

    // The sheet mode decides whether the settings are an application's; the may-change word both permissions.
    const DWORD kAppSheet[4] = {1, 1, 0, 0};
    // Modes 0 and 1 count as an application's sheet, 2 and 3 do not. The loop leaves the mode at
    // 3, which has no influence on the permission checks that follow.
    for (DWORD mode = 0; mode < 4; ++mode) {
        core.record.Put<DWORD>(5768, mode);
        EXPECT_EQ(UiIsApplicationSheet(ctx), static_cast<INT>(kAppSheet[mode])) << mode;
    }
    EXPECT_EQ(UiCanModifyDocSettings(ctx), 1);
    EXPECT_EQ(UiCanModifyPrnSettings(ctx), 1);
    core.record.Put<DWORD>(5760, 0);
    EXPECT_EQ(UiCanModifyDocSettings(ctx), 0);
    EXPECT_EQ(UiCanModifyPrnSettings(ctx), 0);

    // A document sheet (word 0); without a working container the settings pointers are null.
    core.record.Put<WORD>(0, 0);
    EXPECT_EQ(UiIsCorePrinterSheet(ctx), 0);
    // The private, public, option and user name pointers are all reached through this one pointer,
    // so all four become null together. The work area lies inside the record and is still found.
    core.record.Put<PSELFDMODE>(5776, nullptr);
    EXPECT_EQ(UiGetPrivDevmode(ctx), nullptr);
    EXPECT_EQ(UiGetPublicDevmode(ctx), nullptr);
    EXPECT_EQ(UiGetDevOption(ctx), nullptr);
    EXPECT_EQ(UiGetDevUserName(ctx), nullptr);
    EXPECT_EQ(B(UiGetSheetWork(ctx)), rec + 52086);
}

TEST(SheetAccessTest, PluginDocumentRecord) {
    PluginDocSheet doc;
    BYTE* rec = doc.record.Bytes();
    DEVMODEW publicDm{};
    // A plug-in record does not hold everything itself. The public DEVMODE comes from the host's
    // cuip block, while the printer handle and the flags come from its uips block.
    doc.host.cuip.Put<PDEVMODEW>(48, &publicDm);
    doc.host.uips.Put<HANDLE>(16, reinterpret_cast<HANDLE>(0x55));
    doc.host.uips.Put<DWORD>(72, 0x40);
    doc.record.Put<DWORD>(15568, 1);
    LPCPROPSHEETPAGEW ctx = doc.Ctx();

    EXPECT_EQ(UiIsCoreSheet(ctx), 0);
    EXPECT_EQ(UiGetSheetType(ctx), 1);
    EXPECT_EQ(UiGetPrivDevmode(ctx), doc.oem.get());
    // This variant takes the bare record instead of a sheet context and must reach the same
    // settings.
    EXPECT_EQ(UiGetPluginPrivDevmode(rec), doc.oem.get());
    EXPECT_EQ(UiGetPublicDevmode(ctx), &publicDm);
    EXPECT_EQ(UiGetPrinterHandle(ctx), reinterpret_cast<HANDLE>(0x55));
    EXPECT_EQ(B(UiGetSheetWork(ctx)), rec + 17092);
    EXPECT_EQ(B(UiGetDevOption(ctx)), rec + 15588);
    // A document record carries no user name, so null is the regular answer here and not an error.
    EXPECT_EQ(UiGetDevUserName(ctx), nullptr);
    EXPECT_EQ(UiGetDevTrayInfo(ctx), rec + 92412);
    EXPECT_EQ(B(UiGetDlgBackupDevmode(ctx)), rec + 7720);
    EXPECT_EQ(B(UiGetSheetBackupDevmode(ctx)), rec + 94664);
    EXPECT_EQ(UiGetSheetHostFlag(ctx), 1u);
    EXPECT_EQ(UiGetPluginFlags(ctx), 0x40u);
    UiMarkSheetChanged(ctx);
    EXPECT_EQ(doc.record.Get<DWORD>(15572), 1u);
}

TEST(SheetAccessTest, PluginPrinterRecordTakesSomeAreasFromItsDocumentRecord) {
    PluginPrinterSheet prn;
    BYTE* rec = prn.record.Bytes();
    BYTE* docRec = prn.doc.record.Bytes();
    DEVMODEW publicDm{};
    prn.doc.host.cuip.Put<PDEVMODEW>(48, &publicDm);
    prn.doc.host.uips.Put<DWORD>(72, 0x21);
    prn.doc.host.uips.Put<HANDLE>(16, reinterpret_cast<HANDLE>(0x55));
    // The document's host holds 0x55 and the printer record 0x66, so the handle that comes back
    // tells which of the two was read. The flag values 0x21 and 5 serve the same purpose.
    prn.record.Put<HANDLE>(8, reinterpret_cast<HANDLE>(0x66));
    prn.record.Put<DWORD>(3024, 5);
    LPCPROPSHEETPAGEW ctx = prn.Ctx();

    EXPECT_EQ(UiGetSheetType(ctx), 2);
    EXPECT_EQ(UiGetPluginDocRecord(ctx), docRec);
    // From the printer record.
    EXPECT_EQ(B(UiGetPrivDevmode(ctx)), rec + 79232);
    EXPECT_EQ(B(UiGetDevOption(ctx)), rec + 16);
    EXPECT_EQ(B(UiGetSheetWork(ctx)), rec + 3156);
    EXPECT_EQ(B(UiGetSheetBackupDevmode(ctx)), rec + 86896);
    EXPECT_EQ(B(UiGetDevUserName(ctx)), rec + 3036);
    EXPECT_EQ(UiGetPrinterHandle(ctx), reinterpret_cast<HANDLE>(0x66));
    EXPECT_EQ(UiGetSheetHostFlag(ctx), 5u);
    // From the document record.
    EXPECT_EQ(UiGetPublicDevmode(ctx), &publicDm);
    EXPECT_EQ(UiGetPluginFlags(ctx), 0x21u);
    EXPECT_EQ(UiGetDevTrayInfo(ctx), docRec + 92412);
    EXPECT_EQ(B(UiGetDlgBackupDevmode(ctx)), docRec + 7720);
    UiMarkSheetChanged(ctx);
    EXPECT_EQ(prn.record.Get<DWORD>(3028), 1u);
    // The mark belongs to the sheet that was changed; the attached document record must stay
    // unmarked.
    EXPECT_EQ(prn.doc.record.Get<DWORD>(15572), 0u);

    // Without a document record the areas it carries are missing.
    prn.record.Put<BYTE*>(79224, nullptr);
    // This pointer, like the tray data and the flags, is reached through the document record. The
    // private settings lie in the printer record and are still found.
    EXPECT_EQ(UiGetPublicDevmode(ctx), nullptr);
    EXPECT_EQ(UiGetDevTrayInfo(ctx), nullptr);
    EXPECT_EQ(UiGetPluginFlags(ctx), 0u);
    EXPECT_EQ(B(UiGetPrivDevmode(ctx)), rec + 79232);
}

TEST(SheetAccessTest, PluginPermissionsFollowTheHostFlags) {
    PluginDocSheet doc;
    struct Case {
        DWORD flags;
        INT application;
        INT doc;
        INT printer;
    } cases[] = {
        {0x00, 1, 1, 1}, {0x40, 0, 1, 1}, // user defaults
        {0x50, 1, 1, 1},                  // advanced wins
        {0x20, 1, 0, 1}, {0x01, 1, 1, 0},
    };
    // Bit 0x40 ends the application case unless 0x10 is set as well, so 0x50 counts as an
    // application's sheet again. Bit 0x20 takes away the right to change document settings and bit
    // 0x01 the right to change printer settings, each without touching the other.
    for (const Case& c : cases) {
        doc.host.uips.Put<DWORD>(72, c.flags);
        EXPECT_EQ(UiIsApplicationSheet(doc.Ctx()), c.application) << c.flags;
        EXPECT_EQ(UiCanModifyDocSettings(doc.Ctx()), c.doc) << c.flags;
        EXPECT_EQ(UiCanModifyPrnSettings(doc.Ctx()), c.printer) << c.flags;
    }
}

TEST(SheetAccessTest, NullAndFallbackContexts) {
    // A missing context yields INVALID_HANDLE_VALUE, whereas the fallback context further down
    // yields a null handle. Callers that test for a missing printer have to allow for both.
    EXPECT_EQ(UiGetPrinterHandle(nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(UiIsApplicationSheet(nullptr), 1);
    EXPECT_EQ(UiCanModifyDocSettings(nullptr), 0) << "a missing context grants no right";
    EXPECT_EQ(UiCanModifyPrnSettings(nullptr), 0);
    EXPECT_EQ(UiIsCoreSheet(nullptr), 0);
    EXPECT_EQ(UiGetSheetType(nullptr), 0);
    EXPECT_EQ(UiIsCorePrinterSheet(nullptr), 0);
    EXPECT_EQ(UiIsEmfSpoolOn(nullptr), 0);
    EXPECT_EQ(UiGetSheetHostFlag(nullptr), 0u);
    EXPECT_EQ(UiGetPrivDevmode(nullptr), nullptr);
    EXPECT_EQ(UiGetPublicDevmode(nullptr), nullptr);
    EXPECT_EQ(UiGetSheetWork(nullptr), nullptr);
    EXPECT_EQ(UiGetDevOption(nullptr), nullptr);
    EXPECT_EQ(UiGetDevTrayInfo(nullptr), nullptr);
    EXPECT_EQ(UiGetSheetBackupDevmode(nullptr), nullptr);
    EXPECT_EQ(UiGetPluginPrivDevmode(nullptr), nullptr);
    // Has nothing to return; the check is that the call comes back.
    UiMarkSheetChanged(nullptr);

    // A window without a context gets the fallback: a UI core layout with nothing behind its pointers and a
    // work area that keeps what is written into it.
    LPCPROPSHEETPAGEW fallback = UiSheetContextFromUserData(0);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(UiIsCoreSheet(fallback), 1);
    EXPECT_EQ(UiGetPrivDevmode(fallback), nullptr);
    EXPECT_EQ(UiGetDevOption(fallback), nullptr);
    EXPECT_EQ(UiGetDevUserName(fallback), nullptr);
    EXPECT_EQ(UiGetPrinterHandle(fallback), nullptr);
    EXPECT_EQ(UiCanModifyDocSettings(fallback), 0);
    PSHEETWORK work = UiGetSheetWork(fallback);
    ASSERT_NE(work, nullptr);
    std::vector<BYTE> zero(sizeof(SHEETWORK), 0);
    // Expects the shared work area to be untouched so far. This holds only while every test that
    // writes to it puts its bytes back.
    EXPECT_EQ(std::memcmp(work, zero.data(), zero.size()), 0);
    work->szPrinterHost[0] = 'h';
    const_cast<PROPSHEETPAGEW*>(fallback)->dwFlags = 0x99;
    LPCPROPSHEETPAGEW again = UiSheetContextFromUserData(0);
    EXPECT_EQ(again->dwFlags, 0u) << "the context itself is zeroed on every call";
    EXPECT_EQ(UiGetSheetWork(again)->szPrinterHost[0], 'h') << "the record is not";
    // The record outlives the test, so the byte is cleared again. Otherwise a repeated run in the
    // same process would fail the zero check above.
    UiGetSheetWork(again)->szPrinterHost[0] = 0;

    CoreSheet core;
    // A value other than zero is taken as the context pointer and handed back unchanged.
    EXPECT_EQ(UiSheetContextFromUserData(reinterpret_cast<LONG_PTR>(core.Ctx())), core.Ctx());
}

// ---- The host's option items ----------------------------------------------------------------------------

struct HostCall {
    LPVOID pci = nullptr;
    POPTITEM item = nullptr;
    // 99 is never passed by the tested calls, so an untouched field can be told from a recorded 0
    // or 1.
    DWORD previous = 99;
    DWORD mode = 99;
    // Copied during the call because the item itself changes again once the host returns; reading
    // the flags through the item pointer later would show the final state.
    DWORD flagsAtCall = 0;
    int count = 0;
};
// Global because the recorder is entered through a function table and ignores the interface
// pointer it is given.
HostCall g_call;

HRESULT STDMETHODCALLTYPE RecordUpdate(LPVOID, LPVOID pci, LPVOID pOptItem, DWORD previous, DWORD mode) {
    g_call.pci = pci;
    g_call.item = static_cast<POPTITEM>(pOptItem);
    g_call.previous = previous;
    g_call.mode = mode;
    g_call.flagsAtCall = g_call.item->Flags;
    ++g_call.count;
    return S_OK;
}

// A host interface whose slot 5 records the call; the other slots are never called.
struct FakeDriverUI {
    void* slots[6] = {};
    // A COM interface pointer points to a word that holds the address of the function table. The
    // address of this member therefore serves as the interface. It refers to this object's own
    // slots, so the object must not be copied or moved.
    void** vtbl = slots;
    FakeDriverUI() { slots[5] = reinterpret_cast<void*>(&RecordUpdate); }
};

class OptItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is shared by all tests in the process, so counts and flags from an earlier
        // test have to go first.
        g_call = HostCall{};
        // The choices mix resource ids with a text so that the search by data has to deal with
        // both kinds.
        params_[0].pData = MAKEINTRESOURCEW(100);
        params_[1].pData = const_cast<LPWSTR>(u"two");
        params_[2].pData = MAKEINTRESOURCEW(300);
        type_.Count = 3;
        type_.pOptParam = params_;
        items_[0].DMPubID = 16;
        items_[0].pOptType = &type_;
        items_[0].Flags = OPTIF_HIDE;
        items_[1].pName = name_;
        items_[1].DMPubID = 3;
        // The name 419 marks the EMF spooling item. The item shares id 16 with the first one, so a
        // search by id must stop at the first match.
        items_[2].pName = MAKEINTRESOURCEW(419);
        items_[2].DMPubID = 16;
        doc_.Items(items_, 3);
        // Puts the fake interface where the record keeps the host's, and below it the value that
        // the host expects to get back as its first data argument.
        doc_.record.Put<void*>(40, &ui_.vtbl);
        doc_.host.uips.Put<void*>(8, reinterpret_cast<void*>(0xAB));
    }
    WCHAR name_[8] = u"Name";
    OPTPARAM params_[3] = {};
    OPTTYPE type_ = {};
    OPTITEM items_[3] = {};
    FakeDriverUI ui_;
    PluginDocSheet doc_;
};

TEST_F(OptItemTest, AnUpdateShowsTheItemToTheHostAndHidesItAgain) {
    // The item starts hidden. The update clears OPTIF_HIDE and sets OPTIF_CHANGED, calls the host,
    // then restores OPTIF_HIDE, so the returned flags hold both bits while the host saw just the
    // changed one.
    DWORD flags = UiSetOptItemSel(doc_.Ctx(), 16, 2);
    EXPECT_EQ(items_[0].Sel, 2);
    EXPECT_EQ(flags, static_cast<DWORD>(OPTIF_HIDE | OPTIF_CHANGED));
    EXPECT_EQ(items_[0].Flags, flags);
    ASSERT_EQ(g_call.count, 1);
    EXPECT_EQ(g_call.pci, reinterpret_cast<void*>(0xAB));
    EXPECT_EQ(g_call.item, &items_[0]);
    EXPECT_EQ(g_call.previous, 0u);
    EXPECT_EQ(g_call.mode, 1u);
    EXPECT_EQ(g_call.flagsAtCall, static_cast<DWORD>(OPTIF_CHANGED)) << "visible while the host looks";

    EXPECT_EQ(UiSetOptItemSel(doc_.Ctx(), 77, 1), 0u) << "no item with that id";
    // A failed search must not reach the host, so the count stays at 1.
    EXPECT_EQ(g_call.count, 1);
}

TEST_F(OptItemTest, TheMembersOfTheFamily) {
    WCHAR two[4] = u"two"; // another copy of the text: compared by content
    struct Case {
        const char* what;
        DWORD (*op)(LPCPROPSHEETPAGEW, LPCWSTR);
        LPCWSTR arg;
        LONG sel;
    } cases[] = {
        {"by data, text", [](LPCPROPSHEETPAGEW c, LPCWSTR d) { return UiSetOptItemSelByData(c, 16, d); }, two,
         1},
        {"by data, id", [](LPCPROPSHEETPAGEW c, LPCWSTR d) { return UiSetOptItemSelByData(c, 16, d); },
         MAKEINTRESOURCEW(300), 2},
        {"by data, no match", [](LPCPROPSHEETPAGEW c, LPCWSTR d) { return UiSetOptItemSelByData(c, 16, d); },
         MAKEINTRESOURCEW(999), 0},
        {"last", [](LPCPROPSHEETPAGEW c, LPCWSTR) { return UiSetOptItemSelLast(c, 16); }, nullptr, 2},
    };
    int calls = 0;
    for (const Case& c : cases) {
        // 7 is outside the three choices, so each expected selection must have been written,
        // including the 0 that a search without a match falls back to.
        items_[0].Sel = 7;
        EXPECT_NE(c.op(doc_.Ctx(), c.arg), 0u) << c.what;
        EXPECT_EQ(items_[0].Sel, c.sel) << c.what;
        EXPECT_EQ(g_call.count, ++calls) << c.what << ": the host hears of every change";
    }
    // "two" is the text of a choice, not the name of an item, and the search by name looks at
    // items only.
    EXPECT_EQ(UiSetOptItemSelByName(doc_.Ctx(), two, 0), 0u) << "no item named two";
    EXPECT_EQ(UiSetOptItemSelByName(doc_.Ctx(), u"Other", 4), 0u);
    WCHAR name[8] = u"Name";
    // The array is a separate copy of the text, so the match has to be made by content and not by
    // address.
    EXPECT_NE(UiSetOptItemSelByName(doc_.Ctx(), name, 4), 0u);
    EXPECT_EQ(items_[1].Sel, 4);
    EXPECT_NE(UiSetOptItemSelByName(doc_.Ctx(), MAKEINTRESOURCEW(419), 1), 0u);
    EXPECT_EQ(items_[2].Sel, 1);

    // The returned flags are the item's new ones, so the check mark can be read straight from the
    // result.
    EXPECT_TRUE(UiSetOptItemChecked(doc_.Ctx(), 3, TRUE) & OPTIF_ECB_CHECKED);
    EXPECT_FALSE(UiSetOptItemChecked(doc_.Ctx(), 3, FALSE) & OPTIF_ECB_CHECKED);
}

TEST_F(OptItemTest, ANameIsAResourceIdOnlyWhenAllItsUpperBitsAreZero) {
    // A text at an address whose bits 16 to 31 are zero (but not the bits above them).
    void* fixed = reinterpret_cast<void*>(0x7e0000000000ull);
    // MAP_FIXED_NOREPLACE refuses to displace an existing mapping. A kernel that does not know the
    // flag treats the address as a hint and may map elsewhere, so the result is compared with the
    // wanted address and the test is skipped if they differ.
    void* p =
        mmap(fixed, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != fixed) {
        if (p != MAP_FAILED)
            munmap(p, 4096);
        GTEST_SKIP() << "the fixed address is not free";
    }
    auto* text = static_cast<WCHAR*>(p);
    std::memcpy(text, u"Name", sizeof(u"Name"));
    EXPECT_EQ(UiFindOptItemByName(items_, 3, text), &items_[1]);
    // The low 32 bits of the text's address are all zero. A test that ignored the upper half would
    // read the pointer as resource id 0 and wrongly match this item.
    items_[1].pName = MAKEINTRESOURCEW(0);
    EXPECT_EQ(UiFindOptItemByName(items_, 3, text), nullptr) << "the low 16 bits alone do not make an id";
    munmap(p, 4096);
}

TEST_F(OptItemTest, NothingHappensOnAUiCoreSheet) {
    CoreSheet core;
    // A copy of the whole record, compared at the end. The option item functions are meant for
    // plug-in sheets, so on a core sheet they must return 0 and leave every byte alone.
    std::vector<BYTE> before(core.record.Bytes(), core.record.Bytes() + 129664);
    EXPECT_EQ(UiSetOptItemSel(core.Ctx(), 16, 1), 0u);
    EXPECT_EQ(UiSetOptItemSelByData(core.Ctx(), 16, MAKEINTRESOURCEW(100)), 0u);
    EXPECT_EQ(UiSetOptItemSelByName(core.Ctx(), name_, 1), 0u);
    EXPECT_EQ(UiSetOptItemSelLast(core.Ctx(), 16), 0u);
    EXPECT_EQ(UiSetOptItemChecked(core.Ctx(), 16, TRUE), 0u);
    UiCallOemCallback(core.Ctx(), 6);
    EXPECT_EQ(UiSetOptItemSel(nullptr, 16, 1), 0u);
    UiCallOemCallback(nullptr, 6);
    EXPECT_EQ(std::memcmp(before.data(), core.record.Bytes(), before.size()), 0);
    EXPECT_EQ(g_call.count, 0);
}

struct CallbackSeen {
    CPSUICBPARAM param{};
    // Six pointer-sized words copied while the callback runs, because the block behind UserData
    // need not exist once the call has returned.
    ULONG_PTR block[6] = {};
    LPVOID cuip = nullptr;
    int count = 0;
};
CallbackSeen g_seen;

// Stands in for the host's callback. It treats UserData as the address of the block and copies at
// once whatever the test wants to look at later.
LONG APIENTRY RecordCallback(PCPSUICBPARAM p, LPVOID cuip) {
    g_seen.param = *p;
    std::memcpy(g_seen.block, reinterpret_cast<void*>(p->UserData), sizeof(g_seen.block));
    g_seen.cuip = cuip;
    ++g_seen.count;
    return 1;
}

TEST(OemCallbackTest, TheBlockAndTheChangedMark) {
    PluginPrinterSheet prn;
    PluginDocSheet& doc = prn.doc;
    // The callback is found through the cuip block, and that same block is passed to it as the
    // second argument.
    doc.host.cuip.Put<void*>(112, reinterpret_cast<void*>(&RecordCallback));
    doc.record.Put<ULONG_PTR>(8, 0x1111);
    doc.record.Put<ULONG_PTR>(24, 0x4444);

    g_seen = CallbackSeen{};
    UiCallOemCallback(doc.Ctx(), 6);
    ASSERT_EQ(g_seen.count, 1);
    EXPECT_EQ(g_seen.param.cbSize, 0);
    EXPECT_EQ(g_seen.param.Reason, 6);
    EXPECT_EQ(g_seen.cuip, doc.host.cuip.Bytes());
    // For a document sheet the block carries the record's words from offsets 8 and 24 and the uips
    // block. The last two words are zero because they are filled only for a printer sheet.
    const ULONG_PTR docBlock[6] = {0x1111, 0, reinterpret_cast<ULONG_PTR>(doc.host.uips.Bytes()),
                                   0x4444, 0, 0};
    EXPECT_EQ(std::memcmp(g_seen.block, docBlock, sizeof(docBlock)), 0);
    EXPECT_EQ(doc.record.Get<DWORD>(15572), 0u) << "host flag clear: not marked";

    // The host flag decides whether a callback also marks the sheet. It was clear in the document
    // record above and is set here in the printer record.
    prn.record.Put<DWORD>(3024, 1);
    UiCallOemCallback(prn.Ctx(), 6);
    ASSERT_EQ(g_seen.count, 2);
    // The last two words point at the option area and the user name inside the printer record, the
    // same places UiGetDevOption and UiGetDevUserName return.
    EXPECT_EQ(g_seen.block[4], reinterpret_cast<ULONG_PTR>(prn.record.At(16)));
    EXPECT_EQ(g_seen.block[5], reinterpret_cast<ULONG_PTR>(prn.record.At(3036)));
    EXPECT_EQ(prn.record.Get<DWORD>(3028), 1u) << "host flag set: marked";
}

TEST_F(OptItemTest, EmfSpoolingIsOffOnlyWhenItsItemSelectsOne) {
    struct Case {
        LONG sel;
        LPWSTR name;
        INT on;
    } cases[] = {
        {1, MAKEINTRESOURCEW(419), 0},
        {0, MAKEINTRESOURCEW(419), 1},
        {1, MAKEINTRESOURCEW(420), 1},
        {1, name_, 1},
    };
    // Both parts must hold for spooling to be off: the name is resource id 419 and the selection
    // is 1. Another id, a text name or selection 0 leaves it on.
    for (const Case& c : cases) {
        items_[2].pName = c.name;
        items_[2].Sel = c.sel;
        EXPECT_EQ(IsEmfSpoolOn(doc_.record.Bytes()), c.on) << c.sel;
        EXPECT_EQ(UiIsEmfSpoolOn(doc_.Ctx()), c.on) << c.sel;
    }
    // Without any items, or without a record at all, spooling counts as on.
    doc_.Items(nullptr, 0);
    EXPECT_EQ(IsEmfSpoolOn(doc_.record.Bytes()), 1);
    EXPECT_EQ(IsEmfSpoolOn(nullptr), 1);
}

// ---- System, units and zoom -----------------------------------------------------------------------------

class SystemTest : public testkit::MachineTest {};

TEST_F(SystemTest, OsVersionClassOfTheEmulatedWindows) {
    struct Case {
        const char* version;
        const char* platform;
        INT klass;
    } cases[] = {
        {"4.0.1381", "2", 0}, {"4.10.1998", "1", -1}, {"3.51.1057", "2", -1},
        {"5.0.2195", "2", 1}, {"5.1.2600", "2", 2},   {"5.2.3790", "2", 3},
        {"5.3.0", "2", 4},    {"6.1.7601", "2", 4},   {"10.0.19045", "2", 4},
    };
    // Classes 0 to 3 belong to NT versions 4.0, 5.0, 5.1 and 5.2, and anything newer gives 4.
    // Platform 1 and versions before 4 give -1. The emulated version changes on every pass, so the
    // function has to ask the system again on each call.
    for (const Case& c : cases) {
        Machine().Set("winver", c.version);
        Machine().Set("platform", c.platform);
        EXPECT_EQ(UiGetOsVersionClass(), c.klass) << c.version << " platform " << c.platform;
    }
}

class RawOnlyTest : public testkit::PrinterTest {};

TEST_F(RawOnlyTest, TheQueueAttribute) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(UiIsPrinterRawOnly(h), 0);
    ClosePrinter(h);
    // Starts from the installed printer's setup and changes just the name and the attributes, so
    // the raw-only bit is what separates the two answers.
    testkit::PrinterSetup raw = Installed();
    raw.printerName = u"Q8450N Raw";
    raw.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(raw, &message), 0u) << message;
    ASSERT_TRUE(OpenPrinterW(raw.printerName.data(), &h, nullptr));
    EXPECT_EQ(UiIsPrinterRawOnly(h), 1);
    ClosePrinter(h);
    EXPECT_EQ(UiIsPrinterRawOnly(nullptr), 0);
}

TEST(UnitsTest, RoundingAndConversions) {
    struct Case {
        INT a, b, c, result;
    } cases[] = {
        {24, 1, 10, 2},        {25, 1, 10, 3},          {26, 1, 10, 3},
        {-24, 1, 10, -1},      {-25, 1, 10, -2},        {-26, 1, 10, -2},
        {2100, 100, 254, 827}, {2100, 1000, 254, 8268}, {-150, 1, 100, -1},
    };
    // The rows fit adding half the divisor and then dividing with truncation toward zero. 25 / 10
    // becomes 30 / 10 = 3, but -24 / 10 becomes -19 / 10 = -1. Negative values are therefore not
    // rounded like positive ones: -150 / 100 gives -1, not -2.
    for (const Case& c : cases)
        EXPECT_EQ(UiMulDivRound(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
    EXPECT_EQ(UiMm10ToIn100(2100), 827);
    EXPECT_EQ(UiMm10ToIn100(2970), 1169);
    EXPECT_EQ(UiMm10ToIn1000(2100), 8268);
    EXPECT_EQ(UiMm10ToIn1000(2970), 11693);
    EXPECT_EQ(UiFitPercent(UI_MAKESIZE64(4000, 6000), UI_MAKESIZE64(2000, 3000)), 50);
    // The width would allow 200 percent and the height 150; the smaller one wins so that both
    // directions fit.
    EXPECT_EQ(UiFitPercent(UI_MAKESIZE64(1000, 1000), UI_MAKESIZE64(2000, 1500)), 150);
    // MulDiv answers a division by zero with -1. That is below the height's 150, so it comes out
    // as the result and callers have to expect it.
    EXPECT_EQ(UiFitPercent(UI_MAKESIZE64(0, 1000), UI_MAKESIZE64(2000, 1500)), -1) << "MulDiv's -1 passes";
}

class FitZoomTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        q_ = std::make_unique<devmodetest::Q8450N>();
        ASSERT_TRUE(q_->ok());
        oem_ = devmodetest::DefaultOemDev();
        // Layout, bMusenToji and duplex are set so that no combined half-sheet is in use.
        // Otherwise the zoom would be worked out for half of the output sheet.
        oem_->bLayout = 0;
        oem_->bMusenToji = 0;
        oem_->nDuplex = 1;
    }
    std::unique_ptr<devmodetest::Q8450N> q_;
    std::unique_ptr<OEMDEV> oem_;
};

TEST_F(FitZoomTest, PrintableAreaOntoPrintableArea) {
    // A3 2970 x 4200 and A4 2100 x 2970, both with 4.2 mm margins: (2016, 2886) over (2886, 4116) is 70 %.
    struct Case {
        SHORT paper;
        SHORT out;
        BYTE layout;
        INT zoom;
    } cases[] = {
        {8, 9, 0, 70},    {9, 8, 0, 143}, {9, 9, 0, 100}, {8, 358, 0, 100}, // twice the paper: no fit
        {8, 357, 0, 100}, // the paper itself without a combined sheet
        {9, 357, 1, 69},  // combination: the A5 half-sheet (1480 x 2100) of A4
        {999, 9, 0, 100}, // a paper the description does not know
        {8, 999, 0, 100},
    };
    // In the combination row, A5 less its margins is 1396 x 2016 and A4 is 2016 x 2886. That gives
    // 69 percent for the width and 70 for the length, and the smaller one counts. Unknown papers
    // and outputs without a fit stay at 100.
    for (const Case& c : cases) {
        oem_->nPaperSize = c.paper;
        oem_->nOutPaperSize = c.out;
        oem_->bLayout = c.layout;
        EXPECT_EQ(UiCalcFitZoom(nullptr, oem_.get(), nullptr), c.zoom) << c.paper << " onto " << c.out;
    }
    // User sizes with the user-paper margins (4.2 mm): twice the printable area in both directions is 50 %.
    oem_->nPaperSize = 256;
    oem_->nOutPaperSize = 256;
    // Taking 42 off each side leaves 4000 x 6000 for the document and 2000 x 3000 for the output,
    // which is 50 percent both ways.
    oem_->sizInUserDefPaperMM = SHORTSIZE{4084, 6084};
    oem_->sizOutUserDefPaperMM = SHORTSIZE{2084, 3084};
    EXPECT_EQ(UiCalcFitZoom(nullptr, oem_.get(), nullptr), 50);
}

} // namespace
