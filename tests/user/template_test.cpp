// The dialog template parser: every field of both forms as the resource compiler wrote them, and bad
// templates refused without reading past their data.
#include "ui_fixture.hpp"

#include <winplat/user.hpp>

#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using winplat::user::DialogTemplate;
using winplat::user::ParseDialogTemplate;

class TemplateTest : public UiTest {
protected:
    std::vector<BYTE> Resource(int id) {
        HRSRC r = FindResourceW(Module(), MAKEINTRESOURCEW(id), RT_DIALOG);
        EXPECT_NE(r, nullptr);
        auto* p = static_cast<const BYTE*>(LockResource(LoadResource(Module(), r)));
        return std::vector<BYTE>(p, p + SizeofResource(Module(), r));
    }
    // A copy at a DWORD-aligned address of exactly `n` bytes, so that any read past it is caught.
    static bool ParsePrefix(const std::vector<BYTE>& bytes, size_t n, DialogTemplate& t) {
        auto* copy = static_cast<BYTE*>(std::malloc(n ? n : 1));
        std::memcpy(copy, bytes.data(), n);
        bool ok = ParseDialogTemplate(copy, n, t);
        std::free(copy);
        return ok;
    }
};

TEST_F(TemplateTest, ClassicFormEveryField) {
    auto bytes = Resource(100);
    DialogTemplate t;
    ASSERT_TRUE(ParsePrefix(bytes, bytes.size(), t));
    EXPECT_FALSE(t.extended);
    EXPECT_EQ(t.style & (DS_SETFONT | DS_MODALFRAME | DS_CONTEXTHELP | WS_CAPTION),
              static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | DS_CONTEXTHELP | WS_CAPTION));
    EXPECT_EQ(t.x, 20);
    EXPECT_EQ(t.cx, 250);
    EXPECT_EQ(t.cy, 170);
    EXPECT_TRUE(t.menu.empty());
    EXPECT_TRUE(t.cls.empty());
    EXPECT_EQ(t.title.text, u"テスト ダイアログ");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.face, u"MS Shell Dlg");
    ASSERT_EQ(t.items.size(), 14u);
    const auto& icon = t.items[8];
    EXPECT_EQ(icon.id, 1007u);
    EXPECT_TRUE(icon.cls.isOrdinal);
    EXPECT_EQ(icon.cls.ordinal, 0x82);
    EXPECT_TRUE(icon.title.isOrdinal); // the icon named by its ordinal
    EXPECT_EQ(icon.title.ordinal, 10);
    const auto& owner = t.items[10];
    EXPECT_FALSE(owner.cls.isOrdinal);
    EXPECT_EQ(lstrcmpiW(owner.cls.text.c_str(), u"Button"), 0);
    EXPECT_EQ(owner.title.text, u"オーナー");
    EXPECT_EQ(t.items[13].id, static_cast<DWORD>(IDCANCEL));
}

TEST_F(TemplateTest, ExtendedFormEveryField) {
    auto bytes = Resource(200);
    DialogTemplate t;
    ASSERT_TRUE(ParsePrefix(bytes, bytes.size(), t));
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.exStyle, static_cast<DWORD>(WS_EX_CONTEXTHELP));
    EXPECT_TRUE(t.style & DS_CENTER);
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.weight, 400);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, 0x80);
    EXPECT_EQ(t.face, u"MS UI Gothic");
    ASSERT_EQ(t.items.size(), 16u);
    EXPECT_EQ(t.items[0].id, 0xFFFFFFFFu); // -1 as a DWORD id
    EXPECT_EQ(t.items[1].style & ES_NUMBER, static_cast<DWORD>(ES_NUMBER));
    EXPECT_EQ(t.items[9].cls.ordinal, 0x84);
}

// Truncation at any point, an item count beyond the data, an unterminated string and a misaligned start
// are refused with ERROR_INVALID_DATA.
TEST_F(TemplateTest, BadTemplatesAreRefused) {
    for (int id : {100, 200, 300}) {
        auto bytes = Resource(id);
        DialogTemplate t;
        // The last item ends with its creation-data word; only trailing padding may go.
        for (size_t n = 0; n + 3 < bytes.size(); ++n) {
            SetLastError(0);
            ASSERT_FALSE(ParsePrefix(bytes, n, t)) << id << " cut at " << n;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        }
        auto more = bytes;
        size_t countAt = id == 200 ? 16 : 8;
        more[countAt] = static_cast<BYTE>(more[countAt] + 1);
        EXPECT_FALSE(ParsePrefix(more, more.size(), t)) << id;
    }
    // A title that runs to the end without its terminator.
    std::vector<BYTE> title(18 + 4, 0);
    for (int i = 0; i < 6; ++i)
        title.push_back(i % 2 ? 0 : 'A');
    DialogTemplate t;
    EXPECT_FALSE(ParsePrefix(title, title.size(), t));
    // A start that is not DWORD-aligned.
    auto bytes = Resource(300);
    ASSERT_FALSE(bytes.empty());
    std::vector<BYTE> shifted(2, 0);
    shifted.insert(shifted.end(), bytes.begin(), bytes.end());
    SetLastError(0);
    EXPECT_FALSE(ParseDialogTemplate(shifted.data() + 2, bytes.size(), t));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// A rewritten copy in a memory block that does not hold its items fails creation, reading nothing past
// the block.
TEST_F(TemplateTest, IndirectTemplatesAreBoundedByTheirBlock) {
    auto bytes = Resource(300);
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, bytes.size());
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    std::memcpy(p, bytes.data(), bytes.size());
    p[8] = static_cast<BYTE>(p[8] + 3); // three more items than the block holds
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamW(Module(), reinterpret_cast<LPCDLGTEMPLATEW>(p), nullptr, Plain, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(DialogBoxIndirectParamW(Module(), reinterpret_cast<LPCDLGTEMPLATEW>(p), nullptr, Plain, 0), -1);
    p[8] = static_cast<BYTE>(p[8] - 3);
    HWND d = CreateDialogIndirectParamW(Module(), reinterpret_cast<LPCDLGTEMPLATEW>(p), nullptr, Plain, 0);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(d, GWLP_ID), 0); // not made from a named resource
    DestroyWindow(d);
    GlobalUnlock(h);
    GlobalFree(h);
}

// The fuzz target over mutations of the real templates: flips, cuts and inserted bytes.
TEST_F(TemplateTest, FuzzTargetSurvivesMutations) {
    std::mt19937 rng(27);
    for (int id : {100, 200}) {
        auto base = Resource(id);
        for (int round = 0; round < 3000; ++round) {
            auto m = base;
            int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits && !m.empty(); ++e) {
                size_t at = rng() % m.size();
                switch (rng() % 3) {
                case 0:
                    m[at] ^= static_cast<BYTE>(1u << (rng() % 8));
                    break;
                case 1:
                    m.resize(at);
                    break;
                default:
                    m.insert(m.begin() + static_cast<ptrdiff_t>(at), static_cast<BYTE>(rng()));
                    break;
                }
            }
            LLVMFuzzerTestOneInput(m.data(), m.size());
        }
    }
}

} // namespace
