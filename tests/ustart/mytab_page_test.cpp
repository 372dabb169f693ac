// The My Tab page of the probe build on a UI core record: the hosted area built from the user's arrangement
// over the library's document pages, its layout, scrolling and focus, and the way hosted pages' commands,
// changes and refusals reach the page.
#include "ustart_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <commctrl.h>
#include <htmlhelp.h>
#include <prsht.h>
#include <udccontext.h>
#include <winspool.h>

#include <testkit/gdi.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>
#include <winplat/help.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uimytabgroups.h"
#include "framework/uimytabstate.h"
#include "overlay/worefresh.h"
#include "pages/pagerefresh.h"
#include "quality/qualityrefresh.h"
#include "probe/probe.h"
#include "probe/probe_view.h"

namespace {

using testkit::WinPath;

struct Changed {
    HWND page;
};
std::vector<Changed> g_changed;

LRESULT CALLBACK SheetProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == PSM_CHANGED) {
        g_changed.push_back({reinterpret_cast<HWND>(wParam)});
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

std::vector<BYTE> Bytes(const std::vector<INT>& ids) {
    std::vector<BYTE> b;
    for (INT v : ids) {
        auto u = static_cast<UINT>(v);
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<BYTE>(u >> (8 * i)));
    }
    return b;
}

class MyTabPageTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(ustart::CopyProbeBuild(folder_));
        // A monochrome model of the printer: the colour controls that need colour are not offered.
        setup_.driverName = u"ORVANTE Q8450N Mono";
        setup_.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/stand-in-driver", setup_);
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        std::u16string queue = testkit::QueueNameOf(setup_);
        ASSERT_TRUE(OpenPrinterW(queue.data(), &printer_, nullptr));
        core_.record.Put<HANDLE>(3152, printer_);
        core_.record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1); // the user may change the document's settings
        InitCommonControls();
        module_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        templates_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = SheetProc;
        wc.lpszClassName = u"MyTabSheet";
        RegisterClassW(&wc);
        g_changed.clear();
        // This user switched the guide off.
        PutUser(u"MyTabInfo", Bytes({1}));
    }
    void TearDown() override {
        if (sheet_)
            DestroyWindow(sheet_);
        if (templates_)
            FreeLibrary(templates_);
        if (module_)
            FreeLibrary(module_);
        if (printer_)
            ClosePrinter(printer_);
        MachineTest::TearDown();
    }
    void PutUser(LPCWSTR name, const std::vector<BYTE>& bytes) {
        std::u16string path = u"Software\\ORVANTE\\" + setup_.driverName + u"\\" + setup_.printerName;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    template <typename T> T Proc(const char* name) {
        return reinterpret_cast<T>(GetProcAddress(module_, name));
    }
    // Opens the page on the arrangement (left ids, -1, right ids).
    void Open(const std::vector<INT>& layout) {
        std::vector<INT> stored = layout;
        stored.push_back(0);
        PutUser(u"MyTabData", Bytes(stored));
        sheet_ = CreateWindowExW(0, u"MyTabSheet", u"", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(sheet_, nullptr);
        auto proc = Proc<DLGPROC>("Prc_DocMyTabProc");
        ASSERT_NE(proc, nullptr);
        // As a property sheet makes its pages: the template made a child window of the sheet.
        HRSRC r = FindResourceW(templates_, MAKEINTRESOURCEW(800), RT_DIALOG);
        ASSERT_NE(r, nullptr);
        auto* res = static_cast<const BYTE*>(LockResource(LoadResource(templates_, r)));
        page800_.assign(res, res + SizeofResource(templates_, r));
        DWORD style = 0;
        std::memcpy(&style, page800_.data(), 4);
        style = (style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
        std::memcpy(page800_.data(), &style, 4);
        page_ = CreateDialogIndirectParamW(templates_, reinterpret_cast<LPCDLGTEMPLATEW>(page800_.data()),
                                           sheet_, proc, reinterpret_cast<LPARAM>(core_.Ctx()));
        ASSERT_NE(page_, nullptr);
        ShowWindow(sheet_, SW_SHOW);
        ShowWindow(page_, SW_SHOW);
        ASSERT_NE(State(), nullptr);
        child_ = State()->hChildDlg;
        Notify(PSN_SETACTIVE);
    }
    PMYTABSTATE State() { return core_.record.Get<PMYTABSTATE>(52086 + 3984); }
    LRESULT Notify(INT code) {
        NMHDR hdr{sheet_, 0, static_cast<UINT>(code)};
        return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
    }
    // The items of a page template, by id, read with the platform's own template parser.
    std::map<INT, winplat::user::DialogItem> Items(INT page) {
        HRSRC r = FindResourceW(templates_, MAKEINTRESOURCEW(page), RT_DIALOG);
        EXPECT_NE(r, nullptr);
        auto* p = static_cast<const BYTE*>(LockResource(LoadResource(templates_, r)));
        winplat::user::DialogTemplate t;
        EXPECT_TRUE(winplat::user::ParseDialogTemplate(p, SizeofResource(templates_, r), t));
        std::map<INT, winplat::user::DialogItem> items;
        for (const auto& item : t.items)
            items.emplace(static_cast<INT>(item.id), item);
        return items;
    }
    RECT ChildRect(INT id) {
        RECT rc{};
        HWND h = GetDlgItem(child_, id);
        EXPECT_NE(h, nullptr) << id;
        GetWindowRect(h, &rc);
        MapWindowPoints(nullptr, child_, reinterpret_cast<LPPOINT>(&rc), 2);
        return rc;
    }

    testkit::PrinterSetup setup_;
    std::string folder_;
    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr, templates_ = nullptr;
    sheettest::CoreSheet core_;
    HWND sheet_ = nullptr, page_ = nullptr, child_ = nullptr;
    std::vector<BYTE> page800_;
};

// One group placed by hand: its column origin and right limit, its y origin and group offset, then each
// control at its template position relative to the group's first control.
struct Placed {
    INT id;
    RECT du; // dialog units
    bool combo;
};

bool IsCombo(const winplat::user::DialogItem& item) {
    if (item.cls.isOrdinal)
        return item.cls.ordinal == 0x85;
    std::u16string name = item.cls.text;
    for (auto& c : name)
        c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    return name == u"combobox";
}

TEST_F(MyTabPageTest, HostedControlsStandWhereTheColumnRulesPutThem) {
    // Left: the two-colour group of Quality (right-aligned; its 2220 needs a colour driver), then the
    // Copies group of Basics; right: the Orientation group of Basics.
    Open({1834, 1064, -1, 1063});
    auto quality = Items(105);
    auto basics = Items(100);
    std::vector<Placed> want;
    INT bottom = 1; // the left column starts at 1 without the guide
    auto layoutHeight = [](const winplat::user::DialogItem& it) {
        return IsCombo(it) ? ((it.style & CBS_OWNERDRAWVARIABLE) ? 27 : 16) : it.cy;
    };
    // Group 1834: y origin 1 + 4; x offset 115 - its width.
    {
        const auto& first = quality.at(1834);
        const INT gy = bottom + 4, gx = 115 - first.cx;
        INT hidden = 0;
        for (INT id : {1834, 1835, 2220}) {
            const auto& it = quality.at(id);
            RECT r{17 + gx + (it.x - first.x), gy + (it.y - first.y), 0, 0};
            r.right = std::min<LONG>(r.left + it.cx, 132);
            r.bottom = r.top + it.cy;
            if (id == 2220)
                hidden += std::max<INT>(0, r.top + layoutHeight(it) - bottom);
            bottom = std::max<INT>(bottom, r.top + layoutHeight(it));
            OffsetRect(&r, 0, -hidden);
            want.push_back({id, r, IsCombo(it)});
        }
        bottom -= hidden; // the next group starts where the offered controls end
    }
    {
        const auto& first = basics.at(1064);
        const INT gy = bottom + 4;
        for (INT id : {1064, 1011, 1012, 1126, 2260}) {
            const auto& it = basics.at(id);
            RECT r{17 + (it.x - first.x), gy + (it.y - first.y), 0, 0};
            r.right = std::min<LONG>(r.left + it.cx, 132);
            r.bottom = r.top + it.cy;
            bottom = std::max<INT>(bottom, r.top + layoutHeight(it));
            want.push_back({id, r, IsCombo(it)});
        }
    }
    INT right = 1;
    {
        const auto& first = basics.at(1063);
        const INT gy = right + 4;
        for (INT id : {1063, 1211, 1020, 1023}) {
            const auto& it = basics.at(id);
            RECT r{149 + (it.x - first.x), gy + (it.y - first.y), 0, 0};
            r.right = std::min<LONG>(r.left + it.cx, 264);
            r.bottom = r.top + it.cy;
            right = std::max<INT>(right, r.top + layoutHeight(it));
            want.push_back({id, r, IsCombo(it)});
        }
    }
    std::map<INT, RECT> planned;
    for (const Placed& p : want) {
        RECT px = p.du;
        MapDialogRect(child_, &px);
        px.right = std::max(px.left, px.right); // a control starting past the column's limit has no width
        planned[p.id] = px;
        RECT got = ChildRect(p.id);
        if (p.id == 1011 || p.id == 1012)
            continue; // the up-down control settles inside its buddy's rectangle (below)
        EXPECT_EQ(got.left, px.left) << p.id;
        EXPECT_EQ(got.top, px.top) << p.id;
        EXPECT_EQ(got.right, px.right) << p.id;
        // A combo box's window keeps its closed height; its rectangle holds the dropped list.
        if (!p.combo) {
            EXPECT_EQ(got.bottom, px.bottom) << p.id;
        }
    }
    const RECT buddy = ChildRect(1011), updown = ChildRect(1012);
    EXPECT_EQ(buddy.left, planned[1011].left);
    EXPECT_EQ(buddy.top, planned[1011].top);
    EXPECT_EQ(updown.right, planned[1011].right);
    EXPECT_EQ(State()->nContentHeight, std::max(bottom, right) + 4);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page_, 836))) << "content " << State()->nContentHeight;
    // The divider spans from the top gap to the taller column.
    RECT div{139, 4, 140, 4 + std::max(bottom, right)};
    MapDialogRect(child_, &div);
    RECT got = ChildRect(1135);
    EXPECT_EQ(got.top, div.top);
    EXPECT_EQ(got.bottom, div.bottom);
    // The child dialog covers the placeholder.
    RECT place{}, child{};
    GetWindowRect(GetDlgItem(page_, 1878), &place);
    GetWindowRect(child_, &child);
    EXPECT_TRUE(EqualRect(&place, &child));
}

TEST_F(MyTabPageTest, AnUnavailableControlInsideAGroupLeavesNoGap) {
    // The model without the transparency interleave's paper choice: 1320 of the Cover Page group is not
    // offered, the rest of its group is.
    ASSERT_TRUE(ustart::CompileShippedWith(folder_, "pair OHP_Interleave_op \"Enable\"",
                                           "pair OHP_Interleave_op \"Disable\""));
    FreeLibrary(module_);
    module_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
    ASSERT_NE(module_, nullptr);

    Open({1214, 1064, -1, 1063});
    auto cover = Items(112);
    auto basics = Items(100);
    auto at = [&](INT id) {
        RECT px = ChildRect(id);
        return px;
    };
    auto du = [&](RECT r) {
        MapDialogRect(child_, &r);
        return r;
    };
    const auto& base = cover.at(1214);
    // Column bottom 1, group origin 5. 1154 and 1214 end at 5 + 10; 1320 (a list, layout height 16) would
    // end at 5 + 13 + 16 = 34: 19 units of hidden space, taken off everything after it.
    const INT gy = 5;
    auto placed = [&](INT id, INT shift) {
        const auto& it = cover.at(id);
        RECT r{17 + (it.x - base.x), gy + (it.y - base.y) - shift, 0, 0};
        r.right = std::min<LONG>(r.left + it.cx, 132);
        r.bottom = r.top + it.cy;
        return du(r);
    };
    const INT h = gy + (cover.at(1320).y - base.y) + 16 - (gy + 10);
    ASSERT_GT(h, 0);
    for (INT id : {1214, 1154})
        EXPECT_EQ(at(id).top, placed(id, 0).top) << id;
    for (INT id : {1321, 1155, 1322}) {
        EXPECT_EQ(at(id).top, placed(id, h).top) << id;
        EXPECT_EQ(at(id).left, placed(id, h).left) << id;
    }
    // The column's bottom before the next group: the lowest offered control, moved up by the same space.
    INT bottom = gy + 10;
    for (INT id : {1320, 1321, 1155, 1322}) {
        const auto& it = cover.at(id);
        const INT height = id == 1320 || id == 1322 ? 16 : it.cy;
        bottom = std::max<INT>(bottom, gy + (it.y - base.y) + height);
    }
    bottom -= h;
    const auto& copies = basics.at(1064);
    RECT first{17, bottom + 4, 17 + copies.cx, bottom + 4 + copies.cy};
    EXPECT_EQ(at(1064).top, du(first).top) << "the next group starts at the reduced bottom";
}

TEST_F(MyTabPageTest, AContentOf195UnitsFitsAndOf196GetsTheScrollBar) {
    // One column from its top line (1) down, each group with its gap above it, then the 4-unit bottom gap:
    // Orientation (72), Original Size (31, its caption on a line of its own above the list), Output Size and
    // Binding Edge end at 195 units; the N-up group (73) in place of Orientation at 196.
    Open({1063, 1001, 1036, 1049, -1});
    EXPECT_EQ(State()->nContentHeight, 195);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page_, 836)));
    PutUser(u"MyTabData", Bytes({1001, 1036, 1779, 1049, -1, 0}));
    State()->dwFlags |= 1;
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(State()->nContentHeight, 196);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page_, 836)));
}

TEST_F(MyTabPageTest, ATallAreaGetsTheScrollBarTheWheelMovesItOnlyWithFocusAndTabbingScrollsAGroupIn) {
    Open({1063, 1001, 1036, 1178, 1008, 1064, -1, 1779, 1065, 1049});
    PMYTABSTATE s = State();
    ASSERT_GT(s->nContentHeight, 195);
    HWND bar = GetDlgItem(page_, 836);
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT map{0, 195, 0, s->nContentHeight + 2};
    MapDialogRect(child_, &map);
    EXPECT_EQ(s->nPageSize, map.top);
    EXPECT_EQ(s->nScrollMax, map.bottom);
    EXPECT_EQ(s->nPageStep, std::min(map.bottom - map.top, map.top - map.top / 5));

    const RECT before = ChildRect(1064);
    SetFocus(GetDlgItem(page_, 1032));
    SendMessageW(page_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(s->nScrollPos, 0) << "the wheel needs the bar's focus";
    SetFocus(bar);
    SendMessageW(page_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(s->nScrollPos, 30);
    EXPECT_EQ(ChildRect(1064).top, before.top - 30) << "the hosted controls moved with it";
    SendMessageW(page_, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(s->nScrollPos, 0);
    SendMessageW(page_, WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(s->nScrollPos, s->nScrollMax - s->nPageSize) << "clamped to the maximum less the page";
    SendMessageW(page_, WM_VSCROLL, SB_TOP, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(s->nScrollPos, 0);

    // Tabbing into the Copies group, below the view, scrolls the whole group plus 4 pixels in.
    SetFocus(GetDlgItem(child_, 1011));
    EXPECT_GT(s->nScrollPos, 0);
    RECT area{}, group{};
    GetWindowRect(child_, &area);
    for (INT id : {1064, 1011, 1012, 1126, 2260}) {
        RECT r{};
        GetWindowRect(GetDlgItem(child_, id), &r);
        if (IsRectEmpty(&group))
            group = r;
        else
            UnionRect(&group, &group, &r);
    }
    EXPECT_EQ(group.bottom + 4, area.bottom);
}

TEST_F(MyTabPageTest, DefaultReachesEveryHostedPageOtherCommandsStopAtTheFirstTaker) {
    // Hosted pages in order of first appearance: Quality, Basics, Cover Page, Layout, Watermark/Overlay,
    // Other.
    Open({1834, 1063, 1148, -1, 1779, 1164, 2527});
    // The pages relabelled their hosted controls from their own tables.
    ustart::SourceText src;
    WCHAR text[64] = {};
    GetDlgItemTextW(child_, 1063, text, 64);
    EXPECT_EQ(std::u16string(text), src.Text("Property_1", "Orientation"));
    // Each page shows that it took Default by what it did to the settings of its hosted groups: the colour
    // mode, the orientation, the front cover, pages per sheet, copy protection and the rectangle output.
    POEMDEV dev = core_.Oem();
    dev->nSelectTwoColors = 3;
    dev->nOrientation = 2;
    dev->bFrontCover = 1;
    dev->bNup = 1;
    dev->bCopyProtect = 1;
    dev->bRectOutMode = 0;
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1032, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, 1032)));
    EXPECT_EQ(dev->nSelectTwoColors, 0) << "the Quality page took Default: its hosted two-colour list";
    EXPECT_EQ(dev->nOrientation, 1) << "the Basics page took Default too: portrait";
    EXPECT_EQ(dev->bFrontCover, 0) << "the Cover Page page: no front cover";
    EXPECT_EQ(dev->bNup, 0) << "the Layout page: one page per sheet";
    EXPECT_EQ(dev->bCopyProtect, 0) << "the Watermark/Overlay page: no copy protection";
    EXPECT_EQ(dev->bRectOutMode, 1) << "the Other page: rectangle output on";
    EXPECT_EQ(IsDlgButtonChecked(child_, 1148), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(child_, 1779), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(child_, 1164), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(child_, 2527), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(child_, 1020), BST_CHECKED);
    // A page's own command is taken by that page alone: the other pages' settings stay as they are.
    const OEMDEV defaults = *dev;
    HWND landscape = GetDlgItem(child_, 1023);
    SendMessageW(GetDlgItem(child_, 1020), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(landscape, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(child_, WM_COMMAND, MAKEWPARAM(1023, BN_CLICKED), reinterpret_cast<LPARAM>(landscape));
    EXPECT_EQ(dev->nOrientation, 2) << "the Basics page took it";
    EXPECT_EQ(dev->nSelectTwoColors, defaults.nSelectTwoColors);
    EXPECT_EQ(dev->bFrontCover, defaults.bFrontCover);
    EXPECT_EQ(dev->bNup, defaults.bNup);
    EXPECT_EQ(dev->nNup, defaults.nNup);
    EXPECT_EQ(dev->bCopyProtect, defaults.bCopyProtect);
    EXPECT_EQ(dev->bRectOutMode, defaults.bRectOutMode);
}

TEST_F(MyTabPageTest, AHostedChangeMarksTheMyTabPageAndARefusedLeaveKeepsTheMarker) {
    core_.Oem()->nNup = 1; // 2 up: the list has its choice when the box is ticked
    Open({1063, 1064, 1834, -1, 1779});
    g_changed.clear();
    HWND check = GetDlgItem(child_, 1779);
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_NE(check, nullptr);
    SendMessageW(child_, WM_COMMAND, MAKEWPARAM(1779, BN_CLICKED), reinterpret_cast<LPARAM>(check));
    ASSERT_FALSE(g_changed.empty());
    EXPECT_EQ(g_changed.front().page, page_) << "the My Tab page, not the child dialog";

    EXPECT_EQ(core_.Oem()->bNup, 1) << "the Layout page read its check box";
    // The Basics page refuses to be left with a number of copies out of its range (its message answered).
    WCHAR copies[16] = {};
    GetDlgItemTextW(child_, 1011, copies, 16);
    SetDlgItemTextW(child_, 1011, u"0");
    const size_t boxes = winplat::user::MessageBoxes().size();
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), 1);
    EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes + 1) << "the range message";
    EXPECT_EQ(State()->dwMarker, static_cast<DWORD>('O' | 'V' << 8 | 'M' << 16 | 'T' << 24));
    SetDlgItemTextW(child_, 1011, copies);
    SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), 0) << "the page may go";
    EXPECT_EQ(State()->dwMarker, 0u);
}

TEST_F(MyTabPageTest, ARebuildKeepsUnsavedListEditsAndBuildsTheNewArrangement) {
    Open({1063, -1, 1208});
    // An unsaved edit of the sheet's first watermark list: two records of a pattern (the Overlay page reloads
    // the list from its store when it starts).
    std::vector<BYTE> records(2 * 449, 0xAB);
    BYTE* work = core_.record.At(52086);
    INT count = 2;
    BYTE* pointer = records.data();
    std::memcpy(work + 24, &count, 4);
    std::memcpy(work + 28, &pointer, sizeof(pointer));
    PutUser(u"MyTabData", Bytes({1064, -1, 1208, 1164, 0}));
    // The pages run again on the rebuilt area: they show these settings on the new controls.
    core_.Oem()->nCopies = 7;
    core_.Oem()->bCopyProtect = 1;
    State()->dwFlags |= 1;
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(GetDlgItemInt(child_, 1011, nullptr, FALSE), 7u) << "the Basics page showed the copies";
    EXPECT_EQ(IsDlgButtonChecked(child_, 1164), BST_CHECKED) << "the Watermark/Overlay page its check box";
    EXPECT_EQ(State()->dwFlags & 1, 0u);
    EXPECT_NE(GetDlgItem(child_, 1011), nullptr) << "the new arrangement";
    EXPECT_EQ(GetDlgItem(child_, 1020), nullptr);
    EXPECT_TRUE(std::all_of(records.begin(), records.end(), [](BYTE b) { return b == 0xAB; }));
    std::memcpy(&count, work + 24, 4);
    EXPECT_EQ(count, 2);
}

TEST_F(MyTabPageTest, EveryGroupHasACaptionRowInItsPagesTableAndTheZoomCaptionTakesTheRange) {
    auto row = Proc<PFN_PROBE_DISPROWBYID>("Probe_DispRowById");
    ASSERT_NE(row, nullptr);
    struct Table {
        INT page;
        const char* section;
        UINT index;
    } tables[] = {{100, "Property_1", 0}, {101, "Property_2", 0}, {112, "Property_3", 0},
                  {190, "Property_4", 1}, {105, "Property_6", 0}, {187, "Property_Other", 0},
                  {109, "Property_12", 0}};
    ustart::SourceText src;
    const INT* p = UiMyTabGroupTable();
    size_t groups = 0;
    for (UINT i = 0; p[i] != 0;) {
        const INT page = p[i++];
        const Table* t = nullptr;
        for (const Table& c : tables)
            t = c.page == page ? &c : t;
        ASSERT_NE(t, nullptr) << page;
        for (bool first = true; p[i] != MYTAB_PAGE_END; i++) {
            if (p[i] == MYTAB_GROUP_END) {
                first = true;
                continue;
            }
            if (!first)
                continue;
            first = false;
            CHAR key[32] = {};
            LPCWSTR text = row(t->section, t->index, p[i], key, 32);
            ASSERT_NE(text, nullptr) << t->section << " has no row for group " << p[i];
            EXPECT_FALSE(std::u16string(text).empty()) << p[i];
            groups++;
        }
        i++;
    }
    EXPECT_EQ(groups, 67u);
    // Typed from the description source: the page texts, the zoom range format, the wait window.
    CHAR key[32] = {};
    EXPECT_EQ(std::u16string(row("Property_1", 0, 1178, key, 32)), u"Zoom (%d - %d)");
    EXPECT_EQ(std::u16string(row("Property_4", 1, 2113, key, 32)), u"Date / Time");
    EXPECT_EQ(std::u16string(row("Property_4", 1, 2114, key, 32)), u"Page Number");
    EXPECT_EQ(std::u16string(row("Property_MT1", 0, 811, key, 32)), u"Edit My Tab...");
    EXPECT_EQ(std::u16string(row("PgBar_MyTab_Waiting", 0, 840, key, 32)), u"Preparing My Tab...");
    EXPECT_EQ(std::string(key), "Dlg_MyTab_Waiting");
    EXPECT_EQ(std::u16string(row("PgBar_MyTab_Waiting", 0, 841, key, 32)),
              src.Text("PgBar_MyTab_Waiting", "MT_WaitingMessage"));
}

// ---- Texts, drawing and help of the page ------------------------------------------------------------------

// The entries of one section of the description's source text, by key (ASCII texts).
std::map<std::string, std::u16string> DescriptionSection(const std::string& name) {
    std::ifstream in(USTART_UI_XPDS);
    std::map<std::string, std::u16string> out;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("section ", 0) == 0) {
            inside = line == "section " + name + " entries";
            continue;
        }
        const size_t at = line.find("entry ");
        if (!inside || at == std::string::npos)
            continue;
        const size_t key = at + 6, open = line.find('"'), close = line.rfind('"');
        if (open == std::string::npos || close <= open)
            continue;
        std::string k = line.substr(key, line.find(' ', key) - key);
        std::string t = line.substr(open + 1, close - open - 1);
        out[k] = std::u16string(t.begin(), t.end());
    }
    return out;
}

std::u16string TextOf(HWND h) {
    WCHAR t[200] = {};
    GetWindowTextW(h, t, 200);
    return t;
}

std::string FirstCall(const std::vector<std::string>& calls, const std::string& prefix) {
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            return c;
    return std::string();
}

TEST_F(MyTabPageTest, ThePageTheHostedAreaAndTheWaitWindowShowTheDescriptionsTexts) {
    const auto common = DescriptionSection("Property_0");
    const auto mt = DescriptionSection("Property_MT1");
    const auto wait = DescriptionSection("PgBar_MyTab_Waiting");
    ASSERT_EQ(mt.size(), 4u);
    ASSERT_EQ(wait.size(), 2u);
    Open({1063});
    EXPECT_EQ(TextOf(page_), mt.at("Prop_MyTab1"));
    EXPECT_EQ(TextOf(GetDlgItem(page_, 811)), mt.at("MT_Setting"));
    // The common items: the view toggle starts with its first label.
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1130)), common.at("ViewPrinter"));
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1201)), common.at("PrinterInfoBT"));
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1032)), common.at("Default"));
    EXPECT_EQ(TextOf(GetDlgItem(child_, 813)), mt.at("MT_MoreInfo"));
    EXPECT_EQ(TextOf(GetDlgItem(child_, 814)), mt.at("MT_NoMoreInfo"));
    HWND hWait =
        CreateDialogParamW(templates_, MAKEINTRESOURCEW(840), child_,
                           Proc<DLGPROC>("Prc_DocMyTabWaitingProc"), reinterpret_cast<LPARAM>(core_.Ctx()));
    ASSERT_NE(hWait, nullptr);
    EXPECT_EQ(TextOf(hWait), wait.at("Dlg_MyTab_Waiting"));
    EXPECT_EQ(TextOf(GetDlgItem(hWait, 841)), wait.at("MT_WaitingMessage"));
    DestroyWindow(hWait);
}

// The page view's hook runs for My Tab as for the Basics page: the view button switches between the printer
// picture and the paper preview, and the web button follows the sheet's printer host at each activation.
TEST_F(MyTabPageTest, TheViewButtonsWorkAsOnTheBasicsPage) {
    const auto common = DescriptionSection("Property_0");
    Open({1063});
    HWND h1130 = GetDlgItem(page_, 1130), h1201 = GetDlgItem(page_, 1201);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1130, BN_CLICKED), reinterpret_cast<LPARAM>(h1130));
    EXPECT_EQ(core_.record.Get<INT>(52086 + 72004), 1);
    EXPECT_EQ(TextOf(h1130), common.at("ViewPaper"));
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1130, BN_CLICKED), reinterpret_cast<LPARAM>(h1130));
    EXPECT_EQ(TextOf(h1130), common.at("ViewPrinter"));
    EXPECT_FALSE(IsWindowEnabled(h1201)) << "no printer host";
    const char host[] = "192.168.0.10";
    for (size_t i = 0; i < sizeof(host); i++)
        core_.record.Put<char>(52086 + 208 + i, host[i]);
    Notify(PSN_SETACTIVE);
    EXPECT_TRUE(IsWindowEnabled(h1201));
}

TEST_F(MyTabPageTest, ThePreviewAndThePanelAreDrawnByThePageViewAndEditByItsIcon) {
    Open({1063});
    auto proc = Proc<DLGPROC>("Prc_DocMyTabProc");
    auto draw = [&](INT id, std::vector<std::string>* calls) {
        HWND h = GetDlgItem(page_, id);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(id);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = h;
        dis.hDC = GetDC(h);
        GetClientRect(h, &dis.rcItem);
        testkit::GdiRecording rec;
        INT_PTR r = proc(page_, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis));
        *calls = rec.Calls();
        ReleaseDC(h, dis.hDC);
        return r;
    };
    // 1235 is the Basics page's paper preview, drawn for the button's rectangle.
    std::vector<std::string> preview, paper, panel;
    EXPECT_EQ(draw(1235, &preview), 1);
    {
        HWND h = GetDlgItem(page_, 1235);
        RECT rc;
        GetClientRect(h, &rc);
        HDC dc = GetDC(h);
        testkit::GdiRecording rec;
        Proc<PFN_PROBE_PAPERPREVIEW>("Probe_DrawPaperPreview")(dc, &rc, core_.Ctx(), FALSE);
        paper = rec.Calls();
        ReleaseDC(h, dc);
    }
    EXPECT_FALSE(preview.empty());
    EXPECT_EQ(preview, paper);
    // 1123: the icon panel, composed off screen and copied whole.
    RECT rcPanel;
    GetClientRect(GetDlgItem(page_, 1123), &rcPanel);
    EXPECT_EQ(draw(1123, &panel), 1);
    EXPECT_NE(FirstCall(panel, "BitBlt(0,0," + std::to_string(rcPanel.right) + "," +
                                   std::to_string(rcPanel.bottom) + ",0xcc0020"),
              "")
        << testing::PrintToString(panel);
    // From XP on, Edit is custom-drawn: icon at 5, centred, the default drawing skipped.
    HWND h811 = GetDlgItem(page_, 811);
    EXPECT_NE(GetWindowLongPtrW(h811, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    RECT rc811;
    GetClientRect(h811, &rc811);
    NMCUSTOMDRAW nm{};
    nm.hdr = {h811, 811, static_cast<UINT>(NM_CUSTOMDRAW)};
    nm.dwDrawStage = CDDS_PREPAINT;
    nm.hdc = GetDC(h811);
    nm.rc = rc811;
    std::vector<std::string> custom;
    {
        testkit::GdiRecording rec;
        EXPECT_EQ(proc(page_, WM_NOTIFY, 811, reinterpret_cast<LPARAM>(&nm)), 1);
        custom = rec.Calls();
    }
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), CDRF_SKIPDEFAULT);
    EXPECT_EQ(FirstCall(custom, "DrawIconEx(")
                  .rfind("DrawIconEx(5," + std::to_string((rc811.bottom - 16) / 2) + ",", 0),
              0u)
        << testing::PrintToString(custom);
    EXPECT_NE(FirstCall(custom, "DrawTextW("), "");
    nm.dwDrawStage = CDDS_POSTPAINT;
    {
        testkit::GdiRecording rec;
        EXPECT_EQ(proc(page_, WM_NOTIFY, 811, reinterpret_cast<LPARAM>(&nm)), 0);
        EXPECT_TRUE(rec.Calls().empty());
    }
    ReleaseDC(h811, nm.hdc);
}

// Before XP an owner-drawn Edit button is drawn by the page: frame, icon, text.
TEST_F(MyTabPageTest, BeforeXpAnOwnerDrawnEditIsDrawnWithItsIconBesideItsText) {
    Machine().Set("winver", "5.0.2195");
    Open({1063});
    HWND h811 = GetDlgItem(page_, 811);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 811;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = h811;
    dis.hDC = GetDC(h811);
    GetClientRect(h811, &dis.rcItem);
    std::vector<std::string> calls;
    {
        testkit::GdiRecording rec;
        EXPECT_EQ(Proc<DLGPROC>("Prc_DocMyTabProc")(page_, WM_DRAWITEM, 811, reinterpret_cast<LPARAM>(&dis)),
                  1);
        calls = rec.Calls();
    }
    ReleaseDC(h811, dis.hDC);
    EXPECT_NE(FirstCall(calls, "DrawFrameControl("), "") << testing::PrintToString(calls);
    EXPECT_EQ(FirstCall(calls, "DrawIconEx(")
                  .rfind("DrawIconEx(3," + std::to_string(3 + (dis.rcItem.bottom - 21) / 2) + ",16,16", 0),
              0u)
        << testing::PrintToString(calls);
}

// Help goes through the help file of systems before Vista, beside the library.
class MyTabPageHelpTest : public MyTabPageTest {
protected:
    void SetUp() override {
        MyTabPageTest::SetUp();
        Machine().Set("winver", "5.1.2600");
        std::ofstream(folder_ + "/WDRX7T__.HLP") << "help";
        winplat::ClearRecordedHelpRequests();
    }
    // The last help request: its window and command, and the pairs of its table.
    struct Asked {
        HWND window = nullptr;
        UINT command = 0;
        std::map<DWORD, DWORD> topics;
    };
    Asked Last() {
        auto calls = winplat::RecordedHelpRequests();
        Asked a;
        if (calls.empty())
            return a;
        a.window = calls.back().window;
        a.command = calls.back().command;
        for (auto* p = reinterpret_cast<const DWORD*>(calls.back().data); p && p[0] != 0; p += 2)
            a.topics[p[0]] = p[1];
        return a;
    }
    static POINT CentreOf(HWND h) {
        RECT rc;
        GetWindowRect(h, &rc);
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
};

TEST_F(MyTabPageHelpTest, ARightClickOnTheDisabledViewButtonIsAnsweredForTheButton) {
    Open({1063});
    HWND h1130 = GetDlgItem(page_, 1130);
    EnableWindow(h1130, FALSE);
    auto proc = Proc<DLGPROC>("Prc_DocMyTabProc");
    POINT pt = CentreOf(h1130);
    proc(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page_), MAKELPARAM(pt.x, pt.y));
    Asked a = Last();
    EXPECT_EQ(a.window, h1130);
    EXPECT_EQ(a.command, static_cast<UINT>(HELP_CONTEXTMENU));
    EXPECT_EQ(a.topics[1130], 11000u);
    EXPECT_EQ(a.topics[1201], 9520u);
    EXPECT_EQ(a.topics[844], 221u);
    // Elsewhere on the page the page itself is asked about.
    RECT rcPage;
    GetWindowRect(page_, &rcPage);
    proc(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page_), MAKELPARAM(rcPage.left + 1, rcPage.top + 1));
    EXPECT_EQ(Last().window, page_);
    // A click the hosted area already answered (flag 8) asks nothing more.
    winplat::ClearRecordedHelpRequests();
    State()->dwFlags |= MYTAB_FLAG_CONTEXTMENU;
    proc(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page_), MAKELPARAM(pt.x, pt.y));
    EXPECT_TRUE(winplat::RecordedHelpRequests().empty());
    EXPECT_EQ(State()->dwFlags & MYTAB_FLAG_CONTEXTMENU, 0u);
}

// Help on a hosted Finishing control is asked with the topics of the Finishing page's own table.
TEST_F(MyTabPageHelpTest, HelpOnAHostedFinishingControlUsesTheFinishingPagesTopics) {
    Open({1026, 1029, -1, 1177, 1142});
    HWND hList = GetDlgItem(State()->hChildDlg, 1047);
    ASSERT_NE(hList, nullptr);
    HELPINFO hi{};
    hi.cbSize = sizeof(hi);
    hi.iContextType = HELPINFO_WINDOW;
    hi.iCtrlId = 1047;
    hi.hItemHandle = hList;
    hi.MousePos = CentreOf(hList);
    SendMessageW(State()->hChildDlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
    Asked a = Last();
    EXPECT_EQ(a.window, hList);
    EXPECT_EQ(a.command, static_cast<UINT>(HELP_WM_HELP));
    // The Finishing page's pairs: staple 12190, punch 12200, output tray 12280, output order 12290.
    EXPECT_EQ(a.topics[1026], 12190u);
    EXPECT_EQ(a.topics[1047], 12190u);
    EXPECT_EQ(a.topics[1050], 12200u);
    EXPECT_EQ(a.topics[1179], 12280u);
    EXPECT_EQ(a.topics[1144], 12290u);
}

TEST_F(MyTabPageHelpTest, HelpOnTheEditDialogsTabNamesTheColumnLabelUnderTheMouse) {
    Open({1063, -1, 1008});
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    struct Seen {
        HWND label = nullptr, tab = nullptr, box = nullptr, dialog = nullptr;
        Asked onLabel, onTab, onBox;
    } seen;
    ui.Script(820, {[&](testkit::Ui&, HWND d) {
                  seen.dialog = d;
                  seen.tab = GetDlgItem(d, 844);
                  seen.box = GetDlgItem(d, 852);
                  seen.label = GetDlgItem(seen.box, 825);
                  HELPINFO hi{};
                  hi.cbSize = sizeof(hi);
                  hi.iContextType = HELPINFO_WINDOW;
                  hi.iCtrlId = 844;
                  hi.hItemHandle = seen.tab;
                  hi.MousePos = CentreOf(seen.label);
                  SendMessageW(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
                  seen.onLabel = Last();
                  RECT rcTab;
                  GetWindowRect(seen.tab, &rcTab);
                  hi.MousePos = {rcTab.right - 2, rcTab.bottom - 2};
                  SendMessageW(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
                  seen.onTab = Last();
                  POINT pt = {rcTab.right - 2, rcTab.bottom - 2};
                  SendMessageW(d, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(d), MAKELPARAM(pt.x, pt.y));
                  seen.onBox = Last();
              }},
              IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(811, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, 811)));
    ASSERT_NE(seen.label, nullptr);
    EXPECT_EQ(seen.onLabel.window, seen.label);
    EXPECT_EQ(seen.onLabel.command, static_cast<UINT>(HELP_WM_HELP));
    EXPECT_EQ(seen.onLabel.topics[825], 215u);
    EXPECT_EQ(seen.onTab.window, seen.tab) << "no label under the mouse";
    EXPECT_EQ(seen.onBox.window, seen.box);
    EXPECT_EQ(seen.onBox.command, static_cast<UINT>(HELP_CONTEXTMENU));
}

} // namespace

namespace {

// The topic a page's help table gives a control; 0 when the table does not list it.
DWORD TopicIn(const DWORD* table, DWORD id) {
    for (const DWORD* p = table; p && p[0] != 0; p += 2)
        if (p[0] == id)
            return p[1];
    return 0;
}

// Controls of the Quality, Basics and Other pages hosted on My Tab: a change on one is read by its page and
// marks the My Tab page, and help on each names the topic of its own page's table.
TEST_F(MyTabPageHelpTest, HostedQualityBasicsAndOtherControlsMarkMyTabAndTakeTheirPagesHelpTopics) {
    Open({1009, 1063, -1, 2527});
    g_changed.clear();
    HWND toner = GetDlgItem(child_, 1009);
    ASSERT_NE(toner, nullptr);
    const BYTE before = core_.Oem()->bTonerSave;
    SendMessageW(toner, BM_SETCHECK, before ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageW(child_, WM_COMMAND, MAKEWPARAM(1009, BN_CLICKED), reinterpret_cast<LPARAM>(toner));
    EXPECT_EQ(core_.Oem()->bTonerSave, before ? 0 : 1) << "the Quality page read its check box";
    ASSERT_FALSE(g_changed.empty());
    EXPECT_EQ(g_changed.front().page, page_) << "the My Tab page, not the child dialog";

    const struct {
        INT id;
        const DWORD* table;
    } cases[] = {{1009, Quality_GetHelpTable()}, {1020, Basic_GetHelpTable()}, {2527, Other_GetHelpTable()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        HWND h = GetDlgItem(child_, c.id);
        ASSERT_NE(h, nullptr);
        const DWORD topic = TopicIn(c.table, static_cast<DWORD>(c.id));
        ASSERT_NE(topic, 0u) << "the page's table lists the control";
        winplat::ClearRecordedHelpRequests();
        HELPINFO hi{};
        hi.cbSize = sizeof(hi);
        hi.iContextType = HELPINFO_WINDOW;
        hi.iCtrlId = c.id;
        hi.hItemHandle = h;
        hi.MousePos = CentreOf(h);
        SendMessageW(child_, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        Asked a = Last();
        EXPECT_EQ(a.window, h);
        EXPECT_EQ(a.command, static_cast<UINT>(HELP_WM_HELP));
        EXPECT_EQ(a.topics[static_cast<DWORD>(c.id)], topic);
    }
}

// Controls of the Watermark/Overlay page hosted on My Tab: the watermark list, its switch and the
// header/footer and date/time switches each write the page's own field, mark the My Tab page (not the child
// dialog) as changed, and take the help topic of the Watermark/Overlay page's table.
TEST_F(MyTabPageHelpTest, HostedWatermarkOverlayControlsMarkMyTabAndTakeTheirPagesHelpTopics) {
    typedef BOOL(WINAPI * PFN_REGDEF)(LPCWSTR);
    auto reg = Proc<PFN_REGDEF>("Prc_RegDefWMarkW");
    ASSERT_NE(reg, nullptr);
    Machine().Set("admin", "1");
    ASSERT_TRUE(reg(testkit::QueueNameOf(setup_).c_str())) << "the six built-in watermarks";
    Machine().Set("admin", "0");
    core_.Oem()->bWmk = 1;
    core_.Oem()->wWmkListPos = 0;
    Open({1208, 1202, -1, 2338});
    POEMDEV o = core_.Oem();
    const struct {
        INT id;
        bool list; // a list box row picked, else a check box clicked
        std::function<int()> field;
    } rows[] = {
        {1280, true, [&] { return static_cast<int>(o->wWmkListPos); }},
        {1208, false, [&] { return static_cast<int>(o->bWmk); }},
        {1202, false, [&] { return static_cast<int>(o->bHeadFooter); }},
        {2113, false, [&] { return static_cast<int>(o->DateTimePageNo.bDateTime); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        HWND h = GetDlgItem(child_, r.id);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(IsWindowVisible(h) && IsWindowEnabled(h)) << "hosted and usable";
        g_changed.clear();
        const int before = r.field();
        if (r.list) {
            ASSERT_GE(SendMessageW(h, LB_GETCOUNT, 0, 0), 5);
            SendMessageW(h, LB_SETCURSEL, 4, 0);
            SendMessageW(child_, WM_COMMAND, MAKEWPARAM(r.id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(h));
            EXPECT_EQ(r.field(), 4) << "DRAFT, the fifth row";
        } else {
            SendMessageW(h, BM_SETCHECK, before ? BST_UNCHECKED : BST_CHECKED, 0);
            SendMessageW(child_, WM_COMMAND, MAKEWPARAM(r.id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
            EXPECT_EQ(r.field(), before ? 0 : 1) << "the page read its check box";
        }
        ASSERT_FALSE(g_changed.empty());
        EXPECT_EQ(g_changed.front().page, page_) << "the My Tab page, not the child dialog";

        const DWORD topic = TopicIn(Wo_GetHelpTable(), static_cast<DWORD>(r.id));
        ASSERT_NE(topic, 0u) << "the page's table lists the control";
        winplat::ClearRecordedHelpRequests();
        HELPINFO hi{};
        hi.cbSize = sizeof(hi);
        hi.iContextType = HELPINFO_WINDOW;
        hi.iCtrlId = r.id;
        hi.hItemHandle = h;
        hi.MousePos = CentreOf(h);
        SendMessageW(child_, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        Asked a = Last();
        EXPECT_EQ(a.window, h);
        EXPECT_EQ(a.command, static_cast<UINT>(HELP_WM_HELP));
        EXPECT_EQ(a.topics[static_cast<DWORD>(r.id)], topic);
    }
}

} // namespace

// Check boxes of the Other page hosted on My Tab show a caption that fits beside their box: the shipped
// caption whole, a longer one cut to its longest start that fits with "..." (a trailing mnemonic "(&X)" kept
// after the dots).
TEST_F(MyTabPageTest, HostedOtherCheckBoxesShowTheirCaptionShortenedToFit) {
    const struct {
        const char* caption; // empty: the shipped one
        const char16_t* suffix;
    } cases[] = {{"", u""},
                 {"Rectangle Output Mode Control For Thin Lines And Boxes", u"..."},
                 {"Rectangle Output Mode Control For Thin Lines And Boxes(&R)", u"...(&R)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        if (c.caption[0]) {
            ASSERT_TRUE(ustart::CompileShippedWithAll(
                folder_, {{"entry RectOutMode \"Rect Out Mode Control\"",
                           std::string("entry RectOutMode \"") + c.caption + "\""}}));
        }
        if (sheet_)
            DestroyWindow(sheet_);
        sheet_ = nullptr;
        // The module reads its description when it is loaded.
        FreeLibrary(module_);
        module_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        Open({2527, -1, 1009});
        const std::string narrow = c.caption[0] ? c.caption : "Rect Out Mode Control";
        const std::u16string full(narrow.begin(), narrow.end());
        HWND box = GetDlgItem(child_, 2527);
        ASSERT_NE(box, nullptr);
        WCHAR text[96] = {};
        GetWindowTextW(box, text, 96);
        const std::u16string shown(text);
        const std::u16string suffix(c.suffix);
        if (suffix.empty()) {
            EXPECT_EQ(shown, full);
            continue;
        }
        ASSERT_GT(shown.size(), suffix.size());
        ASSERT_EQ(shown.substr(shown.size() - suffix.size()), suffix)
            << std::string(shown.begin(), shown.end());
        const std::u16string start = shown.substr(0, shown.size() - suffix.size());
        EXPECT_EQ(full.rfind(start, 0), 0u) << "the caption's own start";
        RECT rc{};
        GetWindowRect(box, &rc);
        const LONG room = (rc.right - rc.left) - (rc.bottom - rc.top);
        HDC dc = GetDC(child_);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
        // What is drawn (the mnemonic's "&" is not) fits; the cut is measured as written, the kept "(&R)"
        // with its "&", so one character more would not fit.
        auto width = [&](const std::u16string& t, bool drawn) {
            std::u16string text;
            for (char16_t ch : t)
                if (!drawn || ch != u'&')
                    text += ch;
            SIZE s{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<INT>(text.size()), &s);
            return s.cx;
        };
        const LONG now = width(shown, true), longer = width(full.substr(0, start.size() + 1) + suffix, false);
        SelectObject(dc, old);
        ReleaseDC(child_, dc);
        EXPECT_LE(now, room);
        EXPECT_GT(longer, room);
    }
}
