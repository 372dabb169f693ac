// A staple finisher fitted after the printer was added, from the printer's Configure page to the job: the
// installed Q8450N on the emulated printer's port reads its options when the Configure page becomes active
// (and again when a document sheet opens), OK stores them, the next printing preferences offer stapling in
// the Finishing group that My Tab hosts, and a page printed with the DEVMODE that sheet returned carries the
// staple line (read back by the independent PJL reader).
#include <gtest/gtest.h>
#include <testkit/emulated_printer.hpp>
#include <testkit/ui.hpp>

#include <commctrl.h>
#include <prsht.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "framing_fixture.hpp"
#include "pjlreader.h"

namespace {

using namespace framingtest;

// The printer of the test: A4 plain paper in Tray 1, and a staple finisher once it is fitted.
q8450n::State Printer(bool finisher) {
    q8450n::State st;
    st.memory = 2ull << 30;
    if (finisher)
        st.options = {"STAPLE FINISHER"};
    st.trays = {{"TRAY1", "A4", "PLAIN", "", "", "", ""}};
    return st;
}

// The Configure page's row of an option ("name\tvalue").
std::u16string ConfigureRow(HWND page, const std::u16string& name) {
    const LRESULT n = SendDlgItemMessageW(page, 1078, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        WCHAR text[128] = {};
        SendDlgItemMessageW(page, 1078, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        const std::u16string row(text);
        if (row.substr(0, row.find(u'\t')) == name)
            return row;
    }
    return u"(no row " + name + u")";
}

// The staple positions of the Finishing group's list: each entry's key and whether a rule marks it.
struct Position {
    std::string key;
    bool marked;
};
std::vector<Position> StaplePositions(HWND page) {
    std::vector<Position> out;
    HWND list = GetDlgItem(page, 1047);
    const LRESULT n = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        // Each entry's record: its size (u32), key (32 bytes), id (i32 at 36) and mark (u32 at 40).
        const LRESULT data = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data == CB_ERR || data == 0)
            continue;
        const char* record = reinterpret_cast<const char*>(data);
        DWORD mark = 0;
        std::memcpy(&mark, record + 40, sizeof(mark));
        out.push_back({std::string(record + 4, strnlen(record + 4, 32)), mark != 0});
    }
    return out;
}

int IndexOf(const std::vector<Position>& positions, const std::string& key) {
    for (size_t i = 0; i < positions.size(); i++)
        if (positions[i].key == key)
            return static_cast<int>(i);
    return -1;
}

// The control `id` anywhere inside a window (a page may hold its controls in a child dialog); null when none.
HWND Control(HWND root, int id) {
    struct Find {
        int id;
        HWND found;
    } find{id, nullptr};
    EnumChildWindows(
        root,
        [](HWND h, LPARAM l) -> BOOL {
            auto* f = reinterpret_cast<Find*>(l);
            if (GetDlgCtrlID(h) != f->id)
                return TRUE;
            f->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// My Tab (the sheet's first tab) with the Finishing tab's staple group gathered through its Edit dialog
// (820: the Finishing tab of 843, the group's row 0 of 822 to the left column with 827, OK); the window that
// holds the hosted staple box and list, or null.
HWND StapleGroupOnMyTab(testkit::Ui& ui, HWND sheet) {
    ui.ClickTab(sheet, 0);
    HWND page = testkit::Ui::CurrentPage(sheet);
    if (page == nullptr || GetDlgItem(page, 811) == nullptr)
        return nullptr;
    ui.Script(820, {[](testkit::Ui& u, HWND d) {
                  u.Select(d, 843, 2);
                  // The control list lies in its tab's container (851).
                  HWND list = Control(d, 822);
                  ASSERT_NE(list, nullptr);
                  u.Select(GetParent(list), 822, 0);
                  u.ClickItem(GetParent(Control(d, 827)), 827);
              }},
              IDOK);
    ui.ClickItem(page, 811);
    HWND box = Control(page, 1026);
    return box != nullptr && Control(GetParent(box), 1047) != nullptr ? GetParent(box) : nullptr;
}

class FinisherPrintTest : public FramingTest {
protected:
    // The printer starts before the fixture's machine does (its port goes into the installation).
    FinisherPrintTest() : device_(Printer(false), "finisher_" + std::to_string(GetCurrentProcessId())) {
        setup_.tcp = true;
        setup_.portNumber = device_.Port();
    }
    // What the staple group of new printing preferences offers, and (when `key` is given) the DEVMODE
    // the sheet returns after the staple box is checked and that position picked.
    std::vector<BYTE> Preferences(bool* hosted, std::vector<Position>* offered, bool* enabled,
                                  const std::string& key) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(in.size());
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue_.data(), &printer, nullptr));
        ui_.Script(0, {[&](testkit::Ui& u, HWND sheet) {
                       HWND page = StapleGroupOnMyTab(u, sheet);
                       *hosted = page != nullptr;
                       if (page == nullptr)
                           return;
                       *offered = StaplePositions(page);
                       *enabled = IsWindowEnabled(GetDlgItem(page, 1026)) != FALSE;
                       if (key.empty())
                           return;
                       u.Check(page, 1026);
                       const int index = IndexOf(StaplePositions(page), key);
                       ASSERT_GE(index, 0) << key;
                       u.Select(page, 1047, index);
                   }},
                   key.empty() ? IDCANCEL : IDOK);
        const LONG rc = DocumentPropertiesW(
            nullptr, printer, queue_.data(), reinterpret_cast<PDEVMODEW>(out.data()),
            reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT);
        EXPECT_EQ(rc, key.empty() ? IDCANCEL : IDOK);
        ClosePrinter(printer);
        return out;
    }
    testkit::EmulatedPrinter device_;
    testkit::Ui ui_{[](const std::string& s) { ADD_FAILURE() << s; }};
};

TEST_F(FinisherPrintTest, AFinisherTheConfigurePageReadsIsOfferedForStaplingAndTheJobCarriesTheStaple) {
    InitCommonControls();
    // The printer has no finisher yet (adding it and opening the preferences read its options): every staple
    // position is marked.
    std::vector<Position> before;
    bool enabledBefore = true, hostedBefore = true;
    Preferences(&hostedBefore, &before, &enabledBefore, "");
    ASSERT_TRUE(hostedBefore);
    ASSERT_EQ(before.size(), 7u);
    for (const Position& p : before)
        EXPECT_EQ(p.marked, p.key != "StapleOff") << p.key << " without the finisher";

    // The finisher is fitted. The printer's properties: Configure reads the printer as it becomes active; OK
    // stores what it read.
    device_.SetState(Printer(true));
    Machine().Set("admin", "1");
    std::u16string row;
    ui_.Script(0, {[&](testkit::Ui&, HWND sheet) {
                   row = ConfigureRow(testkit::Ui::CurrentPage(sheet), u"Staple Finisher");
               }},
               IDOK);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue_.data(), &admin, &all));
    PrinterPropertiesW(nullptr, admin);
    ClosePrinter(admin);
    Machine().Set("admin", "0");
    EXPECT_EQ(row, u"Staple Finisher\tInstalled");
    EXPECT_TRUE(ui_.MessageBoxes().empty());

    // New printing preferences: the staple box is enabled and the finisher's positions are offered; two
    // staples at the top (the automatic edge of a portrait A4 sheet) are picked.
    std::vector<Position> after;
    bool enabled = false, hosted = false;
    const std::vector<BYTE> dm = Preferences(&hosted, &after, &enabled, "TwoStaplesTop");
    EXPECT_TRUE(hosted);
    EXPECT_TRUE(enabled);
    ASSERT_NE(IndexOf(after, "TwoStaplesTop"), -1);
    EXPECT_FALSE(after[static_cast<size_t>(IndexOf(after, "TwoStaplesTop"))].marked);
    ASSERT_NE(IndexOf(after, "TwoStaplesCenter"), -1);
    EXPECT_TRUE(after[static_cast<size_t>(IndexOf(after, "TwoStaplesCenter"))].marked) << "no saddle kit";
    EXPECT_TRUE(ui_.MessageBoxes().empty()) << "no choice refused";
    const auto* drv = reinterpret_cast<const DRVDEVMODE*>(dm.data());
    EXPECT_EQ(drv->OemDev.bStaple, 1);

    // One page through the printer's port: the emulated printer keeps the job it received.
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"stapled", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(hdc, &di), 0);
    EXPECT_GT(StartPage(hdc), 0);
    PatBlt(hdc, 300, 300, 40, 40, BLACKNESS);
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0) << GetLastError();
    DeleteDC(hdc);
    const std::vector<std::string> jobs = device_.Jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    const std::string& job = jobs[0];
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    // Two staples anywhere along the edge, the finisher's word for both two-staple positions.
    EXPECT_EQ(pjl.Setting("ORVSTAPLE"), "ANY2POINT") << pjl.Listing();
}

} // namespace
