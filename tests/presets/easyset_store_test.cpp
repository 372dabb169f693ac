// The preset store: stored values, scopes, order, refusals, application with restore bytes, the file header
// checks.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <functional>

#include <winspool.h>

#include <drvdefaults.h>
#include <printerkey.h>
#include <udccontext.h>
#include <uidata.h>

#include <testkit/printer_fixture.hpp>

#include "constraints/cstneighbours.h"
#include "framework/uiident.h"
#include "presets/easyset.h"
#include "presets/easysetfiledlg.h"
#include "presets_support.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

using namespace presets_test;

namespace {

// Runs presets through their whole life: made from a settings record, put in a list, stored as
// printer values, loaded back, applied to settings, and written to or read from files. StoreTest
// supplies the loaded driver module, its global tables and an open printer; Make builds a preset
// and Bytes gives the form in which it is stored, so stored and loaded presets can be compared
// byte for byte. A list frees the presets appended to it, while one that was refused or not
// appended is freed by the test. InChild repeats the loading in a forked process, and the file
// filter test needs no printer.
int InChild(const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    // Only the low eight bits of the result come back, and a test failure recorded in the child is
    // not seen here, so fn has to report by small numbers. 100 means the child did not exit
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

class StoreTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        // The module comes first because the global tables are filled from it.
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        InitGlobalTables(module_);
        ASSERT_NE(GetCmnDcData(), nullptr);
        // The administer right has to be in place before the printer is opened with full access.
        Machine().Set("admin", "1");
        printer_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
        ASSERT_TRUE(Cmn_GetDriverName(printer_, driver_, 64));
        ASSERT_TRUE(Cmn_GetPrinterName(printer_, name_, MAX_PATH));
    }
    // Undoes SetUp in reverse: the tables are released while the module they were filled from is
    // still loaded.
    void TearDown() override {
        ClosePrinter(printer_);
        ReleaseGlobalTables();
        FreeLibrary(module_);
        PrinterTest::TearDown();
    }
    PEASYSETITEM Make(const char16_t* name, WORD copies, const BYTE* restore = nullptr) {
        // Works on a copy, so the shared default record stays as it is. A different number of
        // copies makes the texts of two presets differ.
        OEMDEV rec = *GetBuiltinDefaultOEMDev();
        rec.nCopies = copies;
        return EasySet_CreateFromSettings(name, u"comment", restore, 0, 0, 0, driver_, &rec);
    }
    std::vector<BYTE> PrinterValue(const char16_t* value) {
        DWORD type = 0, cb = 0;
        // The first call only asks for the size. A value that does not exist ends up as an empty
        // vector, which the tests use as the sign that nothing was stored.
        GetPrinterDataW(printer_, const_cast<LPWSTR>(value), &type, nullptr, 0, &cb);
        std::vector<BYTE> v(cb);
        if (GetPrinterDataW(printer_, const_cast<LPWSTR>(value), &type, v.data(), cb, &cb) != ERROR_SUCCESS)
            v.clear();
        return v;
    }
    HMODULE module_ = nullptr;
    HANDLE printer_ = nullptr;
    WCHAR driver_[64] = {};
    WCHAR name_[MAX_PATH] = {};
};

std::vector<BYTE> Bytes(const EASYSETITEM* p) {
    // A stored preset is the header with its text directly behind it. The text's size is in bytes,
    // not characters.
    std::vector<BYTE> v(sizeof(EASYSETHEADER) + p->Header.dwTextBytes);
    std::memcpy(v.data(), &p->Header, sizeof(EASYSETHEADER));
    std::memcpy(v.data() + sizeof(EASYSETHEADER), p->pszText, p->Header.dwTextBytes);
    return v;
}

std::u16string Name(const EASYSETITEM* p) {
    WCHAR n[32];
    // The field needs a NUL within its 32 characters, as the string is built up to the first one.
    std::memcpy(n, p->Header.name, sizeof(n));
    return std::u16string(n);
}

} // namespace

TEST_F(StoreTest, PerUserPresetsComeBackInAnotherProcessInTheStoredOrder) {
    PEASYSETLIST pList = EasySet_NewList();
    PEASYSETITEM a = Make(u"Two copies", 2);
    PEASYSETITEM b = Make(u"Three copies", 3);
    PEASYSETITEM c = Make(u"Shared", 4);
    // The last argument is 1 for a per-user preset and 0 for a shared one. The shared one goes
    // between the two others, so neither scope alone can give back the order; it has to come from
    // the stored order.
    ASSERT_EQ(EasySet_Append(pList, b, 1), 1);
    ASSERT_EQ(EasySet_Append(pList, c, 0), 1);
    ASSERT_EQ(EasySet_Append(pList, a, 1), 1);
    ASSERT_EQ(EasySet_StorePerUser(pList, UDC_DEFAULT_VENDOR_NAME, name_, driver_), 1) << GetLastError();
    ASSERT_EQ(EasySet_StorePublic(pList, name_), 1) << GetLastError();
    ASSERT_EQ(EasySet_StoreOrder(pList, UDC_DEFAULT_VENDOR_NAME, name_, driver_), 1);
    // Taken before the list is freed, because the presets go with it.
    const std::vector<std::vector<BYTE>> expected = {Bytes(b), Bytes(c), Bytes(a)};
    EasySet_FreeList(pList);

    const int rc = InChild([&]() {
        PEASYSETLIST pBack = EasySet_LoadStored(printer_, UDC_DEFAULT_VENDOR_NAME, GetBuiltinDefaultOEMDev());
        // Three presets were stored, but four come back: the default preset is added at the head
        // and counts as a public one.
        if (!pBack || EasySet_CountAll(pBack) != 4 || EasySet_CountPerUser(pBack) != 2 ||
            EasySet_CountPublic(pBack) != 2)
            return 1;
        PEASYSETITEM p = EasySet_GetHead(pBack);
        if (!p->bDefault || p->Header.wFixed != 1)
            return 2;
        // Walks on from the default preset. Result 3 covers a missing preset, a wrong order and
        // changed bytes alike.
        for (const auto& want : expected) {
            p = EasySet_GetNext(p);
            if (!p || Bytes(p) != want)
                return 3;
        }
        EasySet_FreeList(pBack);
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(StoreTest, RefusedStoresChangeNothing) {
    PEASYSETLIST pList = EasySet_NewList();
    ASSERT_EQ(EasySet_Append(pList, Make(u"First", 2), 0), 1);
    ASSERT_EQ(EasySet_StorePublic(pList, name_), 1) << GetLastError();
    const std::vector<BYTE> before = PrinterValue(u"EasySetData0001");
    ASSERT_FALSE(before.empty());

    // Without the administer right.
    ASSERT_EQ(EasySet_Append(pList, Make(u"Second", 3), 0), 1);
    // The store call gets the printer's name, not the handle that was opened while the right was
    // there.
    Machine().Set("admin", "0");
    EXPECT_EQ(EasySet_StorePublic(pList, name_), 0);
    Machine().Set("admin", "1");
    EXPECT_EQ(PrinterValue(u"EasySetData0001"), before);
    EXPECT_TRUE(PrinterValue(u"EasySetData0002").empty());

    // A preset over the limit.
    PEASYSETITEM big = EasySet_Duplicate(EasySet_GetHead(pList));
    GlobalFree(big->pszText);
    // Header and text together come to exactly one byte over the limit.
    big->Header.dwTextBytes = EASYSET_VALUE_MAX + 1 - sizeof(EASYSETHEADER);
    // Allocated with GlobalAlloc like the text it replaces, zeroed and with two more bytes so that
    // it ends in a NUL.
    big->pszText = static_cast<LPWSTR>(GlobalAlloc(GPTR, big->Header.dwTextBytes + 2));
    ASSERT_EQ(EasySet_Append(pList, big, 0), 1);
    SetLastError(0);
    EXPECT_EQ(EasySet_StorePublic(pList, name_), 0);
    EXPECT_EQ(PrinterValue(u"EasySetData0001"), before);
    // "Second" would fit and the right is back, yet it is not stored either: one preset over the
    // limit refuses the whole list.
    EXPECT_TRUE(PrinterValue(u"EasySetData0002").empty());
    DWORD count = 0;
    std::vector<BYTE> c = PrinterValue(u"EasySetDataCnt");
    ASSERT_EQ(c.size(), 4u);
    std::memcpy(&count, c.data(), 4);
    // The count must stay too, or a later load would look for values that were not written.
    EXPECT_EQ(count, 1u);
    EasySet_FreeList(pList);
}

TEST_F(StoreTest, DamagedStoredValuesAreSkipped) {
    PEASYSETITEM good = Make(u"Good", 2);
    const std::vector<BYTE> ok = Bytes(good);
    struct Row {
        const char* what;
        std::vector<BYTE> bytes;
    } rows[] = {
        {"short", std::vector<BYTE>(ok.begin(), ok.begin() + 100)},
        {"no magic", ok},
        {"version 2", ok},
        {"text longer than the value", ok},
        {"odd text size", ok},
        {"no text", std::vector<BYTE>(ok.begin(), ok.begin() + sizeof(EASYSETHEADER))},
    };
    // Rows 1 to 4 began as intact copies and now get one fault apiece, so a refusal can be traced
    // to a single check.
    rows[1].bytes[0] = 'X';
    rows[2].bytes[4] = 2;
    // The text is made of two-byte characters. Two bytes more claims one character beyond the
    // value, and one byte less gives a size that cannot be whole characters.
    DWORD more = good->Header.dwTextBytes + 2, odd = good->Header.dwTextBytes - 1;
    std::memcpy(rows[3].bytes.data() + 788, &more, 4);
    std::memcpy(rows[4].bytes.data() + 788, &odd, 4);
    // Six damaged values and one good one: the count is 7.
    DWORD n = static_cast<DWORD>(std::size(rows)) + 1;
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"EasySetDataCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&n),
                    4);
    for (DWORD i = 0; i < n; i++) {
        WCHAR v[32];
        // Values are numbered from 1 with four digits, so i = 0 gives EasySetData0001. The good
        // preset comes last, as EasySetData0007.
        wsprintfW(v, u"EasySetData%04d", static_cast<INT>(i + 1));
        const std::vector<BYTE>& bytes = i < std::size(rows) ? rows[i].bytes : ok;
        SetPrinterDataW(printer_, v, REG_BINARY, const_cast<BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
        if (i < std::size(rows)) {
            EXPECT_EQ(EasySet_FromStoredValue(bytes.data(), static_cast<DWORD>(bytes.size())), nullptr)
                << rows[i].what;
        }
    }
    PEASYSETLIST pList = EasySet_LoadStored(printer_, UDC_DEFAULT_VENDOR_NAME, GetBuiltinDefaultOEMDev());
    ASSERT_NE(pList, nullptr);
    // The default preset and the good one. That the last value is found shows that damaged ones
    // are passed over and do not end the loading.
    EXPECT_EQ(EasySet_CountAll(pList), 2);
    EXPECT_EQ(Bytes(EasySet_GetNext(EasySet_GetHead(pList))), ok);
    EasySet_FreeList(pList);
    EasySet_FreeItem(good);
}

TEST_F(StoreTest, RestoreBytesZeroKeepPaperCopiesAndTrays) {
    OEMDEV src = *GetBuiltinDefaultOEMDev();
    // Orientation, paper size, copies and the tray's paper type are set apart from the defaults so
    // that a wrong transfer would show. Duplex and N-up are the settings that must come across.
    src.nOrientation = 2;
    src.nPaperSize = 11;
    src.nCopies = 9;
    src.PTInfoEach[2].nPaperType2 = 5;
    src.nDuplex = 1;
    src.bNup = 1;
    PEASYSETITEM p = EasySet_CreateFromSettings(u"Preset", u"", nullptr, 0, 0, 0, driver_, &src);
    ASSERT_NE(p, nullptr);
    PEASYSETLIST pList = EasySet_NewList();
    ASSERT_EQ(EasySet_Append(pList, p, 1), 1);
    OEMDEV dst = *GetBuiltinDefaultOEMDev();
    // Keeps the state before the preset is applied, to compare the fields that have to stay.
    const OEMDEV before = dst;
    ASSERT_TRUE(EasySet_ApplyToOemDev(p, &dst, nullptr));
    EXPECT_EQ(static_cast<int>(dst.nOrientation), static_cast<int>(before.nOrientation));
    EXPECT_EQ(static_cast<int>(dst.nPaperSize), static_cast<int>(before.nPaperSize));
    EXPECT_EQ(static_cast<int>(dst.nCopies), static_cast<int>(before.nCopies));
    EXPECT_EQ(std::memcmp(dst.PTInfoEach, before.PTInfoEach, sizeof(dst.PTInfoEach)), 0);
    EXPECT_EQ(static_cast<int>(dst.nDuplex), 1);
    EXPECT_EQ(static_cast<int>(dst.bNup), 1);
    EXPECT_EQ(static_cast<int>(dst.nPresetKind), 2);
    // Applying also leaves the preset's name in the settings, beside the kind checked above.
    WCHAR name[32];
    std::memcpy(name, dst.szPresetName, sizeof(name));
    EXPECT_EQ(std::u16string(name), u"Preset");

    // The state's preset is reselected only while it reproduces the settings.
    EXPECT_EQ(EasySet_ReselectFromOemDev(pList, &dst, nullptr, TRUE), p);
    // The preset holds 1, so it no longer reproduces the settings. The selection made just before
    // is dropped, not kept.
    dst.nDuplex = 0;
    EXPECT_EQ(EasySet_ReselectFromOemDev(pList, &dst, nullptr, TRUE), nullptr);
    EXPECT_EQ(EasySet_GetSelected(pList), nullptr);
    // Bytes outside the section's fields do not matter.
    dst.nDuplex = 1;
    dst.byFontCacheMax ^= 1;
    EXPECT_EQ(EasySet_ReselectFromOemDev(pList, &dst, nullptr, TRUE), p);
    EasySet_FreeList(pList);
}

TEST_F(StoreTest, ListOperations) {
    PEASYSETLIST pList = EasySet_NewList();
    PEASYSETITEM a = Make(u"A", 1), b = Make(u"B", 2);
    ASSERT_EQ(EasySet_Append(pList, a, 0), 1);
    ASSERT_EQ(EasySet_Append(pList, b, 1), 1);
    PEASYSETITEM bad = Make(u"C", 3);
    // Append refuses a version other than 1 and does not take the preset over, so it is freed
    // below by hand.
    bad->Header.versionnum = 2;
    EXPECT_EQ(EasySet_Append(pList, bad, 0), 0);
    EasySet_FreeItem(bad);
    // Indexes start at 0, so 1 is the second preset.
    EXPECT_EQ(EasySet_SelectByIndex(pList, 1), b);
    EXPECT_EQ(EasySet_SelectByIndex(pList, 2), nullptr);
    // An index out of range does more than fail: it clears the selection of b made before.
    EXPECT_EQ(EasySet_GetSelected(pList), nullptr);
    EXPECT_EQ(EasySet_SelectByIndex(pList, -1), nullptr);
    EXPECT_EQ(EasySet_SelectItem(pList, a), 1);
    PEASYSETITEM d = EasySet_Duplicate(a);
    // A preset is looked up by its address, not its contents: an equal copy outside the list is
    // refused.
    EXPECT_EQ(EasySet_SelectItem(pList, d), 0);
    EXPECT_EQ(Bytes(d), Bytes(a));
    // The copy has a text buffer of its own, so freeing it leaves the original whole.
    EXPECT_NE(d->pszText, a->pszText);
    EasySet_FreeItem(d);
    EXPECT_EQ(EasySet_CountAll(nullptr), 0);
    // Clearing removes the presets but leaves the list itself valid, so it still has to be freed.
    EasySet_ClearList(pList);
    EXPECT_EQ(EasySet_GetHead(pList), nullptr);
    EasySet_FreeList(pList);
}

TEST_F(StoreTest, PresetFilesGiveHeadersAndNewPresets) {
    PEASYSETITEM p = Make(u"Exported", 3);
    // A preset's text has the same form as a preset file, so parsing and saving it gives an
    // export.
    PSETDOC pDoc = SetFile_ParseBytes(p->pszText, p->Header.dwTextBytes);
    const std::u16string path = testkit::WinPath(Machine().Root() + "/exported.qsf");
    ASSERT_TRUE(SetFile_Save(pDoc, path.c_str()));
    SetFile_Destroy(pDoc);
    EASYSETHEADER h = {};
    ASSERT_EQ(EasySet_ReadFileHeader(path.c_str(), &h), 1);
    EXPECT_EQ(EasySet_CheckFileHeader(&h, driver_, 0), EASYSETCHECK_OK);
    PEASYSETITEM q = EasySet_CreateFromFile(path.c_str(), u"Imported", u"typed");
    ASSERT_NE(q, nullptr);
    // The typed name takes the place of "Exported", the one in the file.
    EXPECT_EQ(Name(q), u"Imported");
    EXPECT_EQ(q->Header.wFixed, 0);
    EXPECT_EQ(q->Header.byRestoreItem[0], 0);
    EASYSETHEADER again = {};
    // The name stands in the text as well as in the header. Reading it back out of the text shows
    // that both were changed.
    PSETDOC pText = SetFile_ParseBytes(q->pszText, q->Header.dwTextBytes);
    ASSERT_TRUE(SetFile_TransferDriverInfo(0, pText, nullptr, &again, nullptr));
    SetFile_Destroy(pText);
    WCHAR n[32];
    std::memcpy(n, again.name, sizeof(n));
    EXPECT_EQ(std::u16string(n), u"Imported");
    EasySet_FreeItem(p);
    EasySet_FreeItem(q);
    EXPECT_EQ(EasySet_ReadFileHeader(u"C:\\missing.qsf", &h), 0);
}

TEST_F(StoreTest, FileHeaderChecks) {
    // Describes a file that fits the running driver in all checked fields, so a row's single
    // change decides the result.
    EASYSETHEADER base = {};
    std::memcpy(base.szMagic, "OVES", 4);
    base.versionnum = 1;
    // Copies the text and its NUL without a size check, so the text must fit the field. Remains of
    // a longer earlier text stay behind the NUL.
    auto put = [](WCHAR* dst, const std::u16string& s) { std::memcpy(dst, s.c_str(), (s.size() + 1) * 2); };
    put(base.model, driver_);
    put(base.version, u"1.2.6");
    put(base.system, UiGetPlatformName(nullptr));
    put(base.language, std::u16string(UiGetDriverLanguageTag()));
    const std::u16string driver(driver_);
    struct Row {
        const char* what;
        std::function<void(EASYSETHEADER&)> change;
        std::u16string driverName;
        // With 1 the driver's name ends in " Mono", and a file under that name or under the name
        // without it is accepted. With 0 the mono name is a different model.
        int mono;
        int expected;
    } rows[] = {
        {"same", [](EASYSETHEADER&) {}, driver, 0, EASYSETCHECK_OK},
        {"version number", [](EASYSETHEADER& h) { h.versionnum = 2; }, driver, 0, EASYSETCHECK_NOT_SETTINGS},
        {"language in other case",
         [&](EASYSETHEADER& h) {
             // Setting bit 0x20 makes ASCII capitals small, so 'E' (0x45) becomes 'e' (0x65).
             std::u16string t(UiGetDriverLanguageTag());
             for (auto& ch : t)
                 ch = static_cast<char16_t>(ch | 0x20);
             put(h.language, t);
         },
         driver, 0, EASYSETCHECK_OK},
        {"language", [&](EASYSETHEADER& h) { put(h.language, u"XX"); }, driver, 0, EASYSETCHECK_LANGUAGE},
        {"model", [&](EASYSETHEADER& h) { put(h.model, u"Other"); }, driver, 0, EASYSETCHECK_MODEL},
        {"colour file on the mono driver", [](EASYSETHEADER&) {}, driver + u" Mono", 1, EASYSETCHECK_OK},
        {"mono file on the mono driver", [&](EASYSETHEADER& h) { put(h.model, driver + u" Mono"); },
         driver + u" Mono", 1, EASYSETCHECK_OK},
        {"mono file on the colour driver", [&](EASYSETHEADER& h) { put(h.model, driver + u" Mono"); }, driver,
         0, EASYSETCHECK_MODEL},
        {"system", [&](EASYSETHEADER& h) { put(h.system, u"Windows 95"); }, driver, 0, EASYSETCHECK_SYSTEM},
        {"version", [&](EASYSETHEADER& h) { put(h.version, u"1.2.5"); }, driver, 0, EASYSETCHECK_VERSION},
    };
    for (const Row& r : rows) {
        // A fresh copy for each row, so changes do not add up.
        EASYSETHEADER h = base;
        r.change(h);
        EXPECT_EQ(EasySet_CheckFileHeader(&h, r.driverName.c_str(), r.mono), r.expected) << r.what;
    }
}

TEST_F(StoreTest, APresetOfTheWholeSheetIsStored) {
    // Every key of the section: far more than 16,384 bytes.
    PEASYSETLIST pList = EasySet_NewList();
    PEASYSETITEM p = Make(u"Whole", 1);
    // Makes sure the preset is really a large one; with a small text the store and the comparison
    // below would prove little.
    EXPECT_GT(p->Header.dwTextBytes, 20000u);
    ASSERT_EQ(EasySet_Append(pList, p, 0), 1);
    ASSERT_EQ(EasySet_StorePublic(pList, name_), 1);
    EXPECT_EQ(PrinterValue(u"EasySetData0001"), Bytes(p));
    EasySet_FreeList(pList);
}

TEST_F(StoreTest, TheEnginesCountsFollowTheSheetsList) {
    // A UI core sheet context with its work area.
    std::vector<BYTE> context(UDCCONTEXT_SIZE, 0);
    // The preset list is reached through the page, whose lParam points to the context. The context
    // must outlive the calls made with this page.
    PROPSHEETPAGEW page = {};
    page.lParam = reinterpret_cast<LPARAM>(context.data());
    // Starting at -1 shows that the call writes zeros when the sheet has no list yet.
    INT nPublic = -1, nPerUser = -1;
    Cst_GetNeighbours()->pfnPresetCounts(&page, &nPublic, &nPerUser);
    EXPECT_EQ(nPublic, 0);
    EXPECT_EQ(nPerUser, 0);
    PEASYSETLIST pList = EasySet_LoadStored(printer_, UDC_DEFAULT_VENDOR_NAME, GetBuiltinDefaultOEMDev());
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(EasySet_Append(pList, Make(u"Mine", 2), 1), 1);
    ASSERT_EQ(EasySet_Append(pList, Make(u"Ours", 3), 0), 1);
    ASSERT_EQ(EasySet_Append(pList, Make(u"Also mine", 4), 1), 1);
    EasySet_SetSheetList(&page, pList);
    EXPECT_EQ(EasySet_GetSheetList(&page), pList);
    Cst_GetNeighbours()->pfnPresetCounts(&page, &nPublic, &nPerUser);
    EXPECT_EQ(nPublic, 2); // the default preset and "Ours"
    EXPECT_EQ(nPerUser, 2);
    // Detached before it is freed, so the context does not keep a pointer to a list that is gone.
    EasySet_SetSheetList(&page, nullptr);
    EasySet_FreeList(pList);
}

// The file types of the preset file dialogs are written with '|' between their parts; the dialog takes
// them as a list of NUL-terminated texts that ends with an empty one.
TEST(PresetFileFilter, BarsBecomeTheNulsTheFileDialogReads) {
    const struct {
        std::u16string text;
        int limit;
        // Given with an explicit length, since a literal would otherwise end at its first NUL.
        std::u16string list; // with the NULs the buffer holds after it
        // The number of characters gone through, which is the text's length or the limit if that
        // is smaller. "a|b|c" with limit 3 gives 3, and the bar at index 3 stays.
        int result;
    } cases[] = {
        {u"Files (*.QSF)|*.QSF|All (*.*)|*.*|", 260,
         std::u16string(u"Files (*.QSF)\0*.QSF\0All (*.*)\0*.*\0\0", 35), 34},
        {u"Files|*.QSF", 260, std::u16string(u"Files\0*.QSF\0\0", 13), 11},
        {u"a|b|c", 3, std::u16string(u"a\0b|c\0", 6), 3},
        {u"", 260, std::u16string(u"\0\0", 2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // Longer than the largest limit and filled with zeros. These supply the closing NULs, also
        // for a text that does not end with a bar, such as "Files|*.QSF".
        std::vector<char16_t> buffer(264, 0);
        std::copy(c.text.begin(), c.text.end(), buffer.begin());
        EXPECT_EQ(EasySet_PrepareFileFilter(buffer.data(), c.limit), c.result);
        EXPECT_EQ(std::u16string(buffer.data(), c.list.size()), c.list);
    }
}
