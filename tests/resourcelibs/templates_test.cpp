// The dialog templates of WDRX7T_S, read back through the resource functions and parsed by the
// independent reader of dlgreader.hpp.
#include "dlgreader.hpp"
#include "libfixture.hpp"

#include <testkit/gdi.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace {

struct Row {
    int id;
    int language;
    const char* caption; // nullptr: none
    int cx, cy;
    const char* kind;
    bool ex;
    bool secondFont;
    int controls;
};

// The templates as the library's description tables them.
const Row kTemplates[] = {
#include "templates.inc"
};

const std::map<std::string, uint32_t> kKindStyle = {
    {"P", 0x90C800C0}, {"M", 0x80C820C0},  {"Mv", 0x90C820C0}, {"m", 0x80C800C0}, {"m0", 0x80C000C0},
    {"C", 0x40000440}, {"Cv", 0x54000444}, {"Cc", 0x50C00440}, {"W", 0x90040040},
};

// Templates that hold every control their page names, more than the table counts (the page finds its
// controls by id): the Basics page names 60 and its taller form 69, the Other page 32 and its taller form 31,
// the full forms of the Configure page 22, the paper dialogs one line more than tabled.
const std::map<int, int> kMoreThanTabled = {{100, 60}, {200, 69}, {187, 32}, {206, 31}, {156, 22},
                                            {207, 22}, {130, 17}, {164, 16}, {113, 48}};

const std::map<int, std::pair<int, int>> kPlaced = {{820, {50, 150}}, {840, {37, 48}}, {861, {10, 140}}};

class Templates : public ResourceLibraryTest {
public:
    Templates() : ResourceLibraryTest("WDRX7T_S.DLL") {}
    std::optional<dlg::Template> Get(int id, WORD language = 0xFFFF) const {
        std::string d = Data(RT_DIALOG, id, language);
        if (d.empty())
            return std::nullopt;
        return dlg::Read(d.data(), d.size());
    }
};

TEST_F(Templates, EveryTemplateIsAsTabled) {
    for (const Row& r : kTemplates) {
        SCOPED_TRACE("template " + std::to_string(r.id));
        auto t = Get(r.id, static_cast<WORD>(r.language));
        ASSERT_TRUE(t) << "missing or unreadable in its language";
        EXPECT_EQ(t->style, kKindStyle.at(r.kind));
        EXPECT_EQ(t->ex, r.ex);
        EXPECT_EQ(t->caption, r.caption ? testkit::W(r.caption) : u"");
        EXPECT_EQ(t->cx, r.cx);
        EXPECT_EQ(t->cy, r.cy);
        auto placed = kPlaced.find(r.id);
        EXPECT_EQ(std::make_pair(t->x, t->y),
                  placed == kPlaced.end() ? std::make_pair(0, 0) : placed->second);
        EXPECT_EQ(t->pointSize, 9);
        EXPECT_EQ(t->face, r.secondFont ? testkit::W("ＭＳ Ｐゴシック") : u"MS Shell Dlg");
        auto more = kMoreThanTabled.find(r.id);
        EXPECT_EQ(static_cast<int>(t->items.size()),
                  more == kMoreThanTabled.end() ? r.controls : more->second);
    }
}

TEST_F(Templates, TheLibraryHoldsExactlyTheTabledTemplates) {
    std::set<int> names = ResourceNames(module_, RT_DIALOG);
    std::set<int> tabled;
    int japanese = 0, english = 0, ex = 0;
    for (const Row& r : kTemplates) {
        tabled.insert(r.id);
        (r.language == 1041 ? japanese : english)++;
        ex += r.ex;
    }
    EXPECT_EQ(names, tabled);
    EXPECT_EQ(names.size(), 160u);
    EXPECT_EQ(japanese, 155);
    EXPECT_EQ(english, 5);
    EXPECT_EQ(ex, 8);
}

TEST_F(Templates, TheEnglishTemplatesAreFoundByTheDefaultSearchFromAJapaneseSystem) {
    for (int id : {800, 802, 820, 840, 861}) {
        auto t = Get(id);
        ASSERT_TRUE(t) << id;
        EXPECT_FALSE(t->items.empty()) << id;
    }
}

// Pairs of controls that lie over each other on purpose (a container laid over a tab control is not
// nested in it, and so on); every other overlap is a fault.
const std::set<std::tuple<int, uint32_t, uint32_t>> kDeclaredOverlaps = {
    // the containers laid over the tab controls of the My Tab edit dialog, and what is moved into them
    {820, 851, 822},
    {820, 852, 845},
    {820, 852, 846},
    {820, 852, 823},
    {820, 852, 824},
    {820, 852, 825},
    {820, 852, 826},
    {820, 852, 830},
    {820, 852, 831},
    {820, 852, 838},
    {820, 852, 829},
    // the Quality page: its radio and combo-box forms of the colour mode share their place; toner save's own
    // row under the never-offered Dimin Barcode; the never-offered trapping and overprint rows under Font
    // Setting
    {105, 1292, 2220},
    {105, 1292, 1832},
    {105, 1292, 1833},
    {105, 1060, 1833},
    {105, 1292, 1834},
    {105, 1061, 1834},
    {105, 1167, 2259},
    {105, 1009, 2258},
    {105, 3159, 3160},
    {105, 3156, 3157},
    {105, 3156, 3158},
    {105, 3157, 3158},
    {105, 3156, 1301},
    {105, 3157, 1301},
    {105, 3158, 1301},
    // the Watermark/Overlay page (both layouts): the overlay check box with its list and button, or the
    // overlay switch with its list or summary and its own button, in one place
    {190, 1205, 3103},
    {190, 1219, 3105},
    {190, 1326, 3106},
    {190, 1279, 3107},
    {104, 1205, 3103},
    {104, 1219, 3105},
    {104, 1326, 3106},
    {104, 1279, 3107},
    // the Style Setting dialog: the posters' paste border in the place of the page layout label
    {116, 1404, 1580},
    // the Consumables dialog: each row shows either its status text or its level bar, in one place
    {152, 1785, 1786},
    {152, 1789, 1790},
    {152, 1793, 1794},
    {152, 1797, 1798},
    {152, 1801, 1802},
    {152, 1805, 1806},
    {152, 1809, 1810},
    {152, 1813, 1814},
    {152, 1817, 1818},
    {152, 1821, 1822},
    {152, 1825, 1826},
    {152, 1829, 1830},
};

// The part of a control that is seen: a combo box's closed field, not its drop-down list.
struct Box {
    int x, y, cx, cy;
};
Box Seen(const dlg::Item& i) {
    return {i.x, i.y, i.cx, i.cls == u"COMBOBOX" ? std::min(i.cy, 12) : i.cy};
}
bool Within(const Box& o, const Box& i) {
    return i.x >= o.x && i.y >= o.y && i.x + i.cx <= o.x + o.cx && i.y + i.cy <= o.y + o.cy;
}
bool Meet(const Box& a, const Box& b) {
    return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
}
bool Holder(const dlg::Item& i) {
    uint32_t type = i.style & 0x1F;
    if (i.cls == u"BUTTON")
        return (i.style & 0xF) == 7; // group box
    if (i.cls == u"STATIC")
        return type == 0x12 || (i.style & 0x10000000) == 0; // etched frame, hidden placeholder
    return i.cls == u"SYSTABCONTROL32";
}

TEST_F(Templates, EveryControlLiesInsideItsDialogAndOverlapsOnlyWhereDeclared) {
    for (const Row& r : kTemplates) {
        auto t = Get(r.id, static_cast<WORD>(r.language));
        ASSERT_TRUE(t) << r.id;
        for (size_t i = 0; i < t->items.size(); ++i) {
            const dlg::Item& a = t->items[i];
            EXPECT_TRUE(Within(Box{0, 0, t->cx, t->cy}, Seen(a)))
                << "control " << a.id << " of " << r.id << " at " << a.x << "," << a.y << " " << a.cx << "x"
                << a.cy;
            EXPECT_GT(a.cx, 0) << a.id;
            EXPECT_GT(a.cy, 0) << a.id;
            for (size_t j = 0; j < i; ++j) {
                const dlg::Item& b = t->items[j];
                if (!Meet(Seen(a), Seen(b)))
                    continue;
                if ((Holder(a) && Within(Seen(a), Seen(b))) || (Holder(b) && Within(Seen(b), Seen(a))))
                    continue;
                bool declared = kDeclaredOverlaps.count({r.id, a.id, b.id}) ||
                                kDeclaredOverlaps.count({r.id, b.id, a.id});
                EXPECT_TRUE(declared)
                    << "controls " << b.id << " and " << a.id << " of " << r.id << " overlap";
            }
        }
    }
}

// A picture of the property pages' templates: every control's rectangle at two pixels a dialog unit,
// its id inside; the pages are not drawn by the window layer here, this shows their layout.
void DrawLayouts(const Templates& self, const std::vector<int>& pages, const std::string& name) {
    const int scale = 2, cellW = 450 * scale, cellH = 315 * scale;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP sheet = CreateCompatibleBitmap(screen, 2 * cellW, 5 * cellH);
    HGDIOBJ old = SelectObject(dc, sheet);
    RECT all{0, 0, 2 * cellW, 5 * cellH};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    for (int n = 0; n < static_cast<int>(pages.size()); ++n) {
        auto t = self.Get(pages[n]);
        EXPECT_TRUE(t) << pages[n];
        if (!t)
            continue;
        int ox = (n % 2) * cellW + 4, oy = (n / 2) * cellH + 4;
        Rectangle(dc, ox, oy, ox + t->cx * scale, oy + t->cy * scale);
        std::u16string title = testkit::W(std::to_string(pages[n]) + " ") + t->caption;
        TextOutW(dc, ox + 4, oy + t->cy * scale + 2, reinterpret_cast<LPCWSTR>(title.c_str()),
                 static_cast<int>(title.size()));
        for (const dlg::Item& i : t->items) {
            Box b = Seen(i);
            COLORREF c = i.cls == u"BUTTON"   ? RGB(0, 0, 200)
                         : i.cls == u"STATIC" ? RGB(120, 120, 120)
                                              : RGB(200, 0, 0);
            HPEN pen = CreatePen(PS_SOLID, 1, c);
            HGDIOBJ op = SelectObject(dc, pen);
            Rectangle(dc, ox + b.x * scale, oy + b.y * scale, ox + (b.x + b.cx) * scale,
                      oy + (b.y + b.cy) * scale);
            SelectObject(dc, op);
            DeleteObject(pen);
            std::u16string id = testkit::W(std::to_string(i.id == 0xFFFF ? -1 : static_cast<int>(i.id)));
            SetTextColor(dc, c);
            TextOutW(dc, ox + b.x * scale + 2, oy + b.y * scale + 1, reinterpret_cast<LPCWSTR>(id.c_str()),
                     static_cast<int>(id.size()));
        }
    }
    SelectObject(dc, old);
    EXPECT_TRUE(testkit::SavePng(sheet, testkit::BinaryDir() + "/tests/resourcelibs_" + name + ".png"));
    DeleteObject(sheet);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(Templates, PictureOfThePageLayouts) {
    DrawLayouts(*this, {100, 101, 105, 112, 187, 190, 800, 102, 107, 200}, "pages");
}

TEST_F(Templates, PictureOfSomeDialogLayouts) {
    DrawLayouts(*this, {111, 117, 2055, 224, 3108, 168, 185, 2551, 820, 861}, "dialogs");
}

TEST_F(Templates, PictureOfTheColourAndCopyProtectDialogs) {
    DrawLayouts(*this, {191, 197, 2090, 215, 213, 214, 220, 152, 146, 148}, "colour_dialogs");
}

} // namespace
