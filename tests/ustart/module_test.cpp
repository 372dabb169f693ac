// The probe build of the UI procedure library loaded beside chosen siblings: the attach sequence fills
// every table from the built description, the detach sequence leaves every handle and record null, and the
// device-dependent library is bound slot by slot.
#include "ustart_fixture.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "probe/probe.h"

namespace {

using testkit::WinPath;
using ustart::SourceText;

// Each test copies the siblings it wants into folder_, then calls Load, then reads the tables
// through the probe exports. Files must be in place before Load, since the tests read the state
// straight afterwards and no helper fills anything later.
class UStartModuleTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(CreateDirectoryW(WinPath(folder_).c_str(), nullptr));
        // The probe library itself must arrive, or the test stops here. The results of the key and
        // version copies in the loop below are dropped, so a file that cannot be copied does not
        // fail the set-up.
        ASSERT_TRUE(Copy(testkit::TestLibDir() + "/ustart/WDRX7T_U.DLL", "WDRX7T_U.DLL"));
        // The cipher keys and the version files, as in the driver directory.
        for (const char* name : {"WDRX7T_K.KEY", "WDRX7T__.XPD", "WDRX7T_M.XPD"})
            Copy(testkit::DriverDir() + "/" + name, name);
    }
    void TearDown() override {
        // module_ is null when a test never got as far as a successful Load. The library is let go
        // before the base class takes its machine down.
        if (module_ != nullptr)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    bool Copy(const std::string& from, const char* name) {
        return testkit::CopyHostFile(from, folder_ + "/" + name);
    }
    // A failed assertion here returns from Sibling only. The test is marked failed but its body
    // goes on to the next statement, so a later Load may run with that sibling absent.
    void Sibling(const char* name) { ASSERT_TRUE(Copy(testkit::DriverDir() + "/" + name, name)); }
    void Load() {
        module_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    // The cast checks nothing, so T must repeat the export's exact signature and calling
    // convention. A missing export is reported by name without ending the test.
    template <typename T> T Proc(const char* name) {
        FARPROC p = GetProcAddress(module_, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<T>(p);
    }
    // Returns a copy, not a view: a test can keep one from before an action and compare it with
    // one taken after. Starting from zero means that a field the probe does not set reads as null
    // or 0.
    USTARTSTATE State() {
        USTARTSTATE s = {};
        Proc<PFN_PROBE_STATE>("Probe_State")(&s);
        return s;
    }
    // The marker text keeps a missing row apart from a row whose text is empty, which is a valid
    // result for some built-in rows. The index comes last here but goes between section and key in
    // the export.
    std::u16string Disp(const char* section, const char* key, UINT index = 0) {
        LPCWSTR p = Proc<PFN_PROBE_DISPTEXT>("Probe_DispText")(section, index, key);
        return p != nullptr ? std::u16string(p) : u"<no row>";
    }
    // On failure *pnValue is left alone, so a caller that presets it can tell that nothing was
    // read. As in Disp, the marker is distinct from an item that exists with an empty text.
    std::u16string Item(const char* list, const char* key, LONG* pnValue = nullptr, UINT index = 0) {
        WCHAR sz[100] = {};
        LONG n = 0;
        if (!Proc<PFN_PROBE_ITEM>("Probe_Item")(list, index, key, sz, &n))
            return u"<no item>";
        if (pnValue != nullptr)
            *pnValue = n;
        return sz;
    }
    // An entry that was not filled gives an empty string, while "<no table>" means the probe
    // refused the request. The buffer size is declared further down, which works because member
    // bodies are compiled against the complete class.
    std::u16string Message(UINT table, UINT entry) {
        WCHAR sz[MSGSTR_CHARS_PROBE] = {};
        if (!Proc<PFN_PROBE_MESSAGE>("Probe_Message")(table, entry, sz))
            return u"<no table>";
        return sz;
    }
    std::u16string Value(UINT which) { return Proc<PFN_PROBE_VALUE>("Probe_Value")(which); }
    // Runs the detach sequence while the library stays loaded, so that State can still be called
    // to look at the result. The table pointers are null afterwards, so this belongs at the end of
    // a test.
    void ExpectReleased() {
        Proc<PFN_PROBE_DETACH>("Probe_Detach")();
        USTARTSTATE s = State();
        EXPECT_EQ(s.hImgRes, nullptr);
        EXPECT_EQ(s.hDlgRes, nullptr);
        EXPECT_EQ(s.pCmnDc, nullptr);
        EXPECT_EQ(s.pDevOptItems, nullptr);
        EXPECT_EQ(s.pMediaTypeList, nullptr);
        EXPECT_EQ(s.hCstItems, nullptr);
        for (HGLOBAL h : s.ahMsgTables)
            EXPECT_EQ(h, nullptr);
        EXPECT_EQ(s.nHintBlocks, 0u);
        EXPECT_EQ(s.hDDProc, nullptr);
        for (FARPROC p : s.apfnDDProc)
            EXPECT_EQ(p, nullptr);
    }

    static constexpr UINT MSGSTR_CHARS_PROBE = 350;
    std::string folder_;
    HMODULE module_ = nullptr;
};

// The later tests take these siblings away in turn: WDRX7T_R.DLL alone is enough for hImgRes, and
// WDRX7T_D.XPD alone is enough for pCmnDc.
TEST_F(UStartModuleTest, AttachFillsTheTablesFromTheBuiltDescriptionAndDetachReleasesAll) {
    for (const char* name : {"WDRX7T_R.DLL", "WDRX7T_S.DLL", "WDRX7T_D.XPD"})
        Sibling(name);
    Load();
    USTARTSTATE s = State();
    EXPECT_EQ(s.hModule, module_);
    EXPECT_NE(s.hImgRes, nullptr);
    EXPECT_NE(s.hDlgRes, nullptr);
    EXPECT_NE(s.pCmnDc, nullptr);
    EXPECT_NE(s.pDevOptItems, nullptr);
    EXPECT_NE(s.pMediaTypeList, nullptr);
    for (HGLOBAL h : s.ahMsgTables)
        EXPECT_NE(h, nullptr);
    // The block count is twice the row count, 2 x 29 = 58. Detach must bring the block count back
    // to 0, which ExpectReleased checks.
    EXPECT_EQ(s.nHintRows, 29u);
    EXPECT_EQ(s.nHintBlocks, 58u);
    // No device-dependent library beside this one.
    EXPECT_EQ(s.hDDProc, nullptr);
    for (FARPROC p : s.apfnDDProc)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Proc<HINSTANCE(WINAPI*)(void)>("GetImgResInst")(), s.hImgRes);

    // A sample of each kind, against the source text of the description.
    SourceText src;
    // Row and entry are separate because a table row may take its text from an entry of another
    // name, as row EasySet does from EasySet_Label. Cases that leave out source get a null there
    // and use their own section.
    struct DispCase {
        const char* section;
        UINT index;
        const char* row;
        const char* entry;
        const char* source; // the section that filled the row, when it is not the table's own
    };
    const DispCase disp[] = {
        {"Property_0", 0, "ViewPrinter", "ViewPrinter"},
        {"Property_0", 0, "EasySet", "EasySet_Label"},
        {"Property_0", 0, "EasySetDefaults", "EasySetDefaults"},
        {"Property_1", 0, "Prop_Basic", "Prop_Basic"},
        {"Property_1", 0, "Zoom", "Zoom_Label"},
        {"Property_1", 0, "ZoomAuto", "ZoomAuto"},
        {"Property_3", 0, "SeparatePage", "SeparatePage_Label"},
        {"Dlg_InterimAuthenticSetting", 1, "InterimDATCColon", "InterimDATCColon"},
        {"Dlg_OverlayInfo", 0, "OvlInfo_Resolution", "OvlInfo_Resolution"},
        // Copy protection is "Driver": the edit table is the driver-side one, filled from its own section.
        {"Dlg_CopyProtectEdit", 0, "CPDE_Pattern", "CPDE_Pattern", "Dlg_CopyProtectDrvEdit"},
        {"Dlg_VersionInfo", 0, "Version_Driver", "Version_Driver"},
        {"Dlg_CustomPaper", 0, "Dlg_CustomPaper", "Dlg_CustomPaper"},
    };
    for (const DispCase& c : disp) {
        std::u16string expected = src.Text(c.source != nullptr ? c.source : c.section, c.entry);
        // With an empty expected text, a row that was never filled could pass the comparison
        // below, so a wrong section or entry name in the case list has to stop the test here.
        ASSERT_FALSE(expected.empty()) << c.entry;
        EXPECT_EQ(Disp(c.section, c.row, c.index), expected) << c.section << " " << c.row;
    }
    // These two texts were also checked as rows above. Here they are read through Probe_Value, so
    // both ways of reading must agree with the source.
    EXPECT_EQ(Value(3), src.Text("Dlg_VersionInfo", "Version_Driver"));
    EXPECT_EQ(Value(4), src.Text("Property_0", "EasySetDefaults"));

    // The entry number is the number in the key: table 1, entry 507 is ChgMsg_507 and table 5,
    // entry 2 is Hint_002.
    struct MsgCase {
        UINT table;
        UINT entry;
        const char* section;
        const char* key;
    };
    const MsgCase msgs[] = {{0, 1, "MessageStr", "MSG_001"},  {0, 2, "MessageStr", "MSG_002"},
                            {0, 11, "MessageStr", "MSG_011"}, {0, 12, "MessageStr", "MSG_012"},
                            {0, 13, "MessageStr", "MSG_013"}, {1, 507, "ChgMessageStr", "ChgMsg_507"},
                            {5, 2, "HintStr", "Hint_002"}};
    for (const MsgCase& c : msgs)
        EXPECT_EQ(Message(c.table, c.entry), src.Text(c.section, c.key)) << c.key;
    // The result is empty and not "<no table>", so the table is there and just this entry has no
    // text.
    EXPECT_EQ(Message(0, 9), u"");

    // List and item name what the library holds, section and entry where the text comes from. They
    // can differ: Nup_Poster takes 4x4 from section Nup, and item Blank_FCover takes the entry
    // spelled with a final dot.
    struct ItemCase {
        const char* list;
        UINT index;
        const char* item;
        const char* section;
        const char* entry;
        LONG value;
    };
    const ItemCase items[] = {
        {"Nup", 0, "2x2", "Nup", "2x2", 7},
        {"Nup_Poster", 0, "4x4", "Nup", "4x4", 9},
        {"NupDirection_Corner", 0, "UpperRight_Rows", "NupStyle", "UpperRight_Rows", 6},
        {"FrontCover", 0, "Blank_FCover", "FrontCover", "Blank_FCover.", 1},
        {"FrontCover", 1, "Blank_FCover_PJL", "FrontCover", "Blank_FCover_PJL", 4},
        {"DPE_DateTimePosition", 0, "DPE_DateTimeTop", "DPE_DateTimePosition", "DPE_DateTimeTop_", 2},
        {"WM_Color", 0, "WM_Blue", "WM_Color", "WM_Blue", 16711680},
        {"CPE_String", 0, "CPDE_Custom", "CPDE_String", "CPDE_Custom", 100},
        {"CPE_CP_Pattern", 0, "CPDE_Pattern3", "CPDE_Pattern", "CPDE_Pattern3", 3},
        {"EdgeType_op", 0, "EdgeD", "EdgeType_op", "EdgeD", 2},
        {"FontDownload", 0, "NativeTTDownload", "FontDownload", "NativeTTDownload", 3},
        // Lists rebuilt by key rules.
        {"Overlay_Switch", 0, "Ovl_Host_CreateShare", "Overlay_Switch", "Ovl_Host_CreateShare", 4},
        {"BindingEdge_PRN_Landscape", 0, "ShortEdgeRight", "BindingEdge_PRN_Landscape", "ShortEdgeRight", 5},
        {"PrintWithBlack_op", 0, "PrnBk_All", "PrintWithBlack_op", "PrnBk_All", 1},
        {"Graph_Halftone", 0, "Graph_HalftoneImage", "Graph_Halftone", "Graph_HalftoneImage", 4},
        {"Text_RGBProf", 1, "Text_AdobeRGB1998", "Text_RGBProf", "Text_AdobeRGB1998", 128},
        {"ColorSetting", 0, "Color_Custom", "ColorSetting", "Color_Custom", 8},
    };
    for (const ItemCase& c : items) {
        // No case expects -99, so if Item finds nothing and leaves n alone, the value check fails
        // along with the text check.
        LONG n = -99;
        EXPECT_EQ(Item(c.list, c.item, &n, c.index), src.Text(c.section, c.entry)) << c.list << " " << c.item;
        EXPECT_EQ(n, c.value) << c.list << " " << c.item;
    }
    // Ordered as the section lists them.
    EXPECT_EQ(Proc<PFN_PROBE_ITEMCOUNT>("Probe_ItemCount")("Overlay_Switch", 0), 5u);

    EXPECT_EQ(Value(0), src.Text("RegistryKeySetting", "RegistryKeyVendorName"));
    EXPECT_EQ(Value(1), src.Text("DPE_PN_Preview", "DPE_PN_Preview_PageNum"));
    EXPECT_EQ(Value(2), src.Text("Dlg_VersionInfo", "Copyright1"));

    ExpectReleased();
}

// The description must still load when neither resource library is there: both instances are null,
// yet pCmnDc is set.
TEST_F(UStartModuleTest, WithoutTheResourceLibrariesTheLibraryLoadsWithNullInstances) {
    Sibling("WDRX7T_D.XPD");
    Load();
    USTARTSTATE s = State();
    EXPECT_EQ(s.hImgRes, nullptr);
    EXPECT_EQ(s.hDlgRes, nullptr);
    EXPECT_EQ(Proc<HINSTANCE(WINAPI*)(void)>("GetImgResInst")(), nullptr);
    EXPECT_NE(s.pCmnDc, nullptr);
}

TEST_F(UStartModuleTest, WithoutTheDescriptionEveryTableKeepsItsBuiltInContent) {
    Sibling("WDRX7T_R.DLL");
    Load();
    USTARTSTATE s = State();
    EXPECT_NE(s.hImgRes, nullptr);
    EXPECT_EQ(s.pCmnDc, nullptr);
    EXPECT_EQ(s.pDevOptItems, nullptr);
    EXPECT_EQ(s.pMediaTypeList, nullptr);
    // The item table is built from the item definitions alone; its rows then have no description lists.
    EXPECT_NE(s.hCstItems, nullptr);
    for (HGLOBAL h : s.ahMsgTables)
        EXPECT_NE(h, nullptr);
    // The message tables exist without a description, as the loop above shows, but this entry is
    // blank; the first test reads MSG_002 from the same place.
    EXPECT_EQ(Message(0, 2), u"");
    EXPECT_EQ(Disp("Property_0", "EasySetDefaults"), u"Default");
    EXPECT_EQ(Disp("Dlg_OverlayInfo", "OvlInfo_Paper"), u"Paper Size:");
    // The built-in text of this row is itself empty, unlike the two rows before it. "<no row>"
    // here would mean the row had gone.
    EXPECT_EQ(Disp("Property_1", "Zoom"), u"");
    EXPECT_EQ(Value(0), u"ORVANTE");
    EXPECT_EQ(Value(3), u"Version");
    EXPECT_EQ(Value(4), u"Default");
    LONG n = 0;
    EXPECT_EQ(Item("Nup", "3x3", &n), u"3 x 3");
    EXPECT_EQ(n, 8);
    // The item is present with value 4, the same value the first test reads with a description. So
    // the value does not depend on the description, while the text does.
    EXPECT_EQ(Item("Overlay_Switch", "Ovl_Host_CreateShare", &n), u"");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(Proc<PFN_PROBE_ITEMCOUNT>("Probe_ItemCount")("DevOvlSurfaceSelName", 1), 100u);
    EXPECT_EQ(Proc<PFN_PROBE_ITEMCOUNT>("Probe_ItemCount")("CPE_String", 0), 16u);
    // Detach of a library that never had a description.
    ExpectReleased();
}

TEST_F(UStartModuleTest, ADescriptionWithFewSectionsFillsThoseAndLeavesTheRestBuiltIn) {
    // The description has to be compiled into the folder before Load. Each section carries a
    // single entry, so the checks can tell filling by entry from filling by section.
    ASSERT_TRUE(ustart::CompileDescription(folder_,
                                           "section Property_1 entries\n  entry Prop_Basic \"Basic X\"\n"
                                           "section MessageStr entries\n  entry MSG_005 \"Five\"\n"
                                           "section Nup entries\n  entry 4up \"Four\"\n"));
    Load();
    USTARTSTATE s = State();
    EXPECT_NE(s.pCmnDc, nullptr);
    EXPECT_EQ(Disp("Property_1", "Prop_Basic"), u"Basic X");
    EXPECT_EQ(Message(0, 5), u"Five");
    // MSG_005 belongs to table 0 alone; the same entry number in table 1 stays blank.
    EXPECT_EQ(Message(1, 5), u"");
    EXPECT_EQ(Item("Nup", "4up"), u"Four");
    // Section Nup is present but has no 9up entry, so this item keeps its built-in text: a section
    // that is found does not clear the items it leaves out.
    EXPECT_EQ(Item("Nup", "9up"), u"9up");
    // This list has no section of its own in the description and still shows "Four", so one Nup
    // entry serves more than one list.
    EXPECT_EQ(Item("Nup_NoPoster1", "4up"), u"Four");
    EXPECT_EQ(Disp("Property_0", "EasySetDefaults"), u"Default");
    EXPECT_EQ(Value(0), u"ORVANTE");
    // The binding-edge lists are empty without their sections; the other key-map lists keep their items.
    EXPECT_EQ(Proc<PFN_PROBE_ITEMCOUNT>("Probe_ItemCount")("BindingEdge_PRN_Portrait", 0), 0u);
    EXPECT_EQ(Proc<PFN_PROBE_ITEMCOUNT>("Probe_ItemCount")("PrintWithBlack_op", 0), 3u);
    ExpectReleased();
}

TEST_F(UStartModuleTest, ADeviceLibraryWithThreeExportsFillsExactlyThoseSlots) {
    Sibling("WDRX7T_D.XPD");
    ASSERT_TRUE(Copy(testkit::TestLibDir() + "/ustart_dd/WDRX7T_D.DLL", "WDRX7T_D.DLL"));
    Load();
    USTARTSTATE s = State();
    ASSERT_NE(s.hDDProc, nullptr);
    const struct {
        UINT slot;
        const char* name;
    } bound[] = {{2, "MIB_IsModelOK"}, {10, "DrawLogoImage"}, {13, "DDProc_DlgProc"}};
    // If a name were not exported, its expected pointer would be null and an empty slot would
    // match it. Checking the exports first rules that out.
    for (const auto& b : bound)
        ASSERT_NE(GetProcAddress(s.hDDProc, b.name), nullptr) << b.name;
    // Slots outside the list must be null, so an export bound to the wrong slot fails twice: slot
    // 2 must hold MIB_IsModelOK, and slot 3 must hold nothing.
    for (UINT i = 0; i < PROBE_SLOTS; i++) {
        FARPROC expected = nullptr;
        for (const auto& b : bound) {
            if (b.slot == i)
                expected = GetProcAddress(s.hDDProc, b.name);
        }
        EXPECT_EQ(s.apfnDDProc[i], expected) << "slot " << i;
    }
    // Binding again while bound changes nothing.
    Proc<void(WINAPI*)(void)>("Probe_BindAgain")();
    USTARTSTATE again = State();
    // Comparing the whole record also catches a library handle or table pointer replaced by a new
    // one, not just a changed slot.
    EXPECT_EQ(std::memcmp(&s, &again, sizeof(s)), 0);
    ExpectReleased();
}

// The built device-dependent library beside the UI library fills all 29 slots, each with its own export.
TEST_F(UStartModuleTest, TheBuiltDeviceLibraryFillsEverySlot) {
    Sibling("WDRX7T_D.XPD");
    Sibling("WDRX7T_D.DLL");
    Load();
    USTARTSTATE s = State();
    ASSERT_NE(s.hDDProc, nullptr);
    for (UINT i = 0; i < PROBE_SLOTS; i++) {
        EXPECT_NE(s.apfnDDProc[i], nullptr) << "slot " << i;
        // Comparing with the lower slots only takes each pair once. For 29 slots that is 29 x 28 /
        // 2 = 406 pairs, and slot 0 has none to check.
        for (UINT k = 0; k < i; k++)
            EXPECT_NE(s.apfnDDProc[i], s.apfnDDProc[k]) << "slots " << k << " and " << i;
    }
    ExpectReleased();
}

TEST_F(UStartModuleTest, ThreadNotificationsChangeNothing) {
    Sibling("WDRX7T_D.XPD");
    Load();
    USTARTSTATE before = State();
    // DllMain is called directly, so no real thread has to start. The third reason is 0x10002,
    // whose low 16 bits are 2, DLL_THREAD_ATTACH.
    auto pDllMain = Proc<BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID)>("DllMain");
    // Only the low 16 bits of the reason count.
    for (DWORD reason :
         {DWORD(DLL_THREAD_ATTACH), DWORD(DLL_THREAD_DETACH), DWORD(0x10000 | DLL_THREAD_ATTACH)})
        EXPECT_TRUE(pDllMain(module_, reason, nullptr));
    USTARTSTATE after = State();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

TEST_F(UStartModuleTest, SetDispStringSingleReadsOneTextOfTheModulesDescription) {
    ASSERT_TRUE(ustart::CompileDescription(folder_, "section Dlg_Test entries\n"
                                                    "  entry Caption \"Test Dialog\"\n"
                                                    "  entry Blank -\n"
                                                    "  entry Caption2 \"Second\"\n"));
    Load();
    using PFN = INT(WINAPI*)(HINSTANCE, LPCSTR, LPCSTR, LPWSTR);
    auto pSet = Proc<PFN>("SetDispStringSingle");
    struct Case {
        const char* section;
        const char* key;
        INT result;
        std::u16string text;
    };
    // Matching ignores case and stops at the shorter name. Key Caption2 agrees with entry Caption
    // over its 7 characters, so the search ends there and does not get to "Second"; CAPT matches
    // over 4.
    const Case cases[] = {
        {"Dlg_Test", "Caption", 1, u"Test Dialog"},
        // The first entry that the key matches by its common prefix.
        {"Dlg_Test", "Caption2", 1, u"Test Dialog"},
        {"dlg_test", "CAPT", 1, u"Test Dialog"},
        // Found, but an empty text leaves the buffer as it was.
        {"Dlg_Test", "Blank", 1, u"untouched"},
        {"Dlg_Test", "Missing", 0, u"untouched"},
        {"Dlg_None", "Caption", 0, u"untouched"},
    };
    for (const Case& c : cases) {
        // The export is given no buffer length, so the caller must supply enough room. The zero
        // fill also ends the "untouched" text copied in below, which shows whether the call wrote
        // anything.
        std::vector<WCHAR> buffer(351, 0);
        std::u16string start = u"untouched";
        std::copy(start.begin(), start.end(), buffer.begin());
        EXPECT_EQ(pSet(module_, c.section, c.key, buffer.data()), c.result) << c.key;
        EXPECT_EQ(std::u16string(buffer.data()), c.text) << c.key;
    }
}

} // namespace
