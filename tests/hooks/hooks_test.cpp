// The DDI entry of WDRX7T_X.DLL: the hook table and its exports, the context check of every hook, the
// hand-off to the engine, and the module's load with and without its device description.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <winddi.h>

#include "render/rdpdev.h"

namespace {

using testkit::WinPath;

// Both exports are found by name with GetProcAddress, which returns an untyped address, so these
// typedefs are the only statement of the signatures used. This one takes a buffer and its capacity
// in entries, not bytes, and returns the number of entries, or 0 when the buffer is too short.
typedef ULONG(WINAPI* PFN_QueryFunctionTblPtr)(DRVFN*, ULONG);
typedef ULONG(WINAPI* PFN_SetChildInfo)(PVOID);

// The table's order of DDI indexes.
const ULONG kTableOrder[32] = {8,  0,  7,  1,  2,  3,  4,  18, 20, 19, 68, 69, 23, 37, 12, 17,
                               15, 16, 31, 14, 35, 33, 32, 34, 57, 58, 26, 27, 28, 43, 49, 24};

// Written as the last error before a call, so that finding it afterwards shows the call left the
// last error alone. Bit 29 is set, which the platform reserves for application-defined codes, so
// no system error can equal it.
constexpr DWORD kSentinelError = 0x2000BEEF;

// Loads the driver afresh for each test and keeps its own copy of the hook table. Tests reach the
// hooks by DDI index through that copy, as the hooks' caller would. The pointers in it hold only
// while module_ stays loaded, so none may be used after TearDown.
class HookTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryW(WinPath(testkit::DriverDir() + "/WDRX7T_X.DLL").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
        query_ = reinterpret_cast<PFN_QueryFunctionTblPtr>(GetProcAddress(module_, "QueryFunctionTblPtr"));
        ASSERT_NE(query_, nullptr);
        // The fixture asks for exactly 32 entries, the smallest capacity that succeeds. A failed
        // assertion here ends SetUp, and the test body is then skipped.
        ASSERT_EQ(query_(table_, 32), 32u);
    }
    void TearDown() override {
        // gtest runs TearDown even when SetUp stopped at a fatal assertion, so the module may
        // never have been loaded.
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        // The base class is torn down last, the reverse of SetUp, so the driver is unloaded while
        // the test machine still exists.
        MachineTest::TearDown();
    }

public:
    // Searches the table for the index and casts the address to F. The cast is unchecked: the
    // caller must pair each index with the PFN_ type of the same name. It is public because the
    // lambdas in HookCases are not members of the fixture. A missing index is recorded with
    // ADD_FAILURE, as the ASSERT macros cannot be used in a function that returns a value.
    template <typename F> F Hook(ULONG iFunc) const {
        for (const DRVFN& fn : table_) {
            if (fn.iFunc == iFunc) {
                return reinterpret_cast<F>(fn.pfn);
            }
        }
        ADD_FAILURE() << "no hook " << iFunc;
        return nullptr;
    }

protected:
    HMODULE module_ = nullptr;
    PFN_QueryFunctionTblPtr query_ = nullptr;
    DRVFN table_[32] = {};
};

// ---- The table and the exports ------------------------------------------------------------------------

TEST_F(HookTest, TableHasTheThirtyTwoHooksInOrder) {
    // Gathers the addresses to show that no two indexes share a routine: one shared address would
    // leave 31 in the set.
    std::set<PFN> distinct;
    for (ULONG i = 0; i < 32; ++i) {
        EXPECT_EQ(table_[i].iFunc, kTableOrder[i]) << "position " << i;
        EXPECT_NE(table_[i].pfn, nullptr) << "position " << i;
        distinct.insert(table_[i].pfn);
    }
    EXPECT_EQ(distinct.size(), 32u);
}

TEST_F(HookTest, QueryFunctionTblPtrSizesAndCopies) {
    // A null buffer makes the call a size query: the answer is 32 whether the stated capacity is 0
    // or 100.
    EXPECT_EQ(query_(nullptr, 0), 32u);
    EXPECT_EQ(query_(nullptr, 100), 32u);

    // A short buffer: nothing written, ERROR_BAD_DRIVER_LEVEL.
    for (ULONG count : {0u, 1u, 31u}) {
        // Room for 40 entries, more than any count tried, filled with a pattern byte. If the
        // number of pattern bytes still equals the buffer size after the call, nothing was
        // written, not even a partial table.
        std::vector<BYTE> buffer(40 * sizeof(DRVFN), 0xA5);
        // Clears the code left by the previous round, which would otherwise satisfy the check
        // below by itself.
        SetLastError(0);
        EXPECT_EQ(query_(reinterpret_cast<DRVFN*>(buffer.data()), count), 0u) << count;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER_LEVEL)) << count;
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xA5), static_cast<ptrdiff_t>(buffer.size()))
            << count;
    }

    // Exactly the table, and a larger buffer: 512 bytes written, the rest untouched.
    for (ULONG count : {32u, 40u}) {
        std::vector<BYTE> buffer(40 * sizeof(DRVFN), 0xA5);
        EXPECT_EQ(query_(reinterpret_cast<DRVFN*>(buffer.data()), count), 32u) << count;
        // Compares raw bytes, so the padding inside each DRVFN counts too. The buffer starts as
        // 0xA5, so a copy that set only iFunc and pfn and skipped the padding could fail here.
        EXPECT_EQ(memcmp(buffer.data(), table_, sizeof(table_)), 0) << count;
        // With 8-byte pointers a DRVFN takes 16 bytes, so the table ends at 32 * 16 = 512. The
        // buffer has 40 * 16 = 640 bytes, and the last 128 must keep the pattern even when the
        // stated capacity is 40.
        EXPECT_EQ(std::count(buffer.begin() + 512, buffer.end(), 0xA5),
                  static_cast<ptrdiff_t>(buffer.size() - 512))
            << count;
    }
}

// The export returns 0 for null and for a real pointer alike, and the pointed-to value shows that
// it does not write through its argument.
TEST_F(HookTest, SetChildInfoAcceptsAnything) {
    auto setChildInfo = reinterpret_cast<PFN_SetChildInfo>(GetProcAddress(module_, "SetChildInfo"));
    ASSERT_NE(setChildInfo, nullptr);
    int value = 7;
    EXPECT_EQ(setChildInfo(nullptr), 0u);
    EXPECT_EQ(setChildInfo(&value), 0u);
    EXPECT_EQ(value, 7);
}

// The answer does not depend on the context or the font, so this hook has its own test instead of
// a row in HookCases. Neither a null context nor a block of zeros that is no context changes the
// result or counts as an error.
TEST_F(HookTest, GlyphModeIsBitmapsForEveryContext) {
    auto getGlyphMode = Hook<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode);
    FONTOBJ fo{};
    BYTE foreign[64] = {};
    EXPECT_EQ(getGlyphMode(nullptr, nullptr), static_cast<ULONG>(FO_GLYPHBITS));
    EXPECT_EQ(getGlyphMode(reinterpret_cast<DHPDEV>(foreign), &fo), static_cast<ULONG>(FO_GLYPHBITS));
}

// ---- The context check ----------------------------------------------------------------------------------

// What a hook does with a context that fails the check.
enum class Outcome {
    kErrorVoid,    // ERROR_INVALID_PARAMETER, no result
    kErrorNull,    // ERROR_INVALID_PARAMETER, null
    kErrorFalse,   // ERROR_INVALID_PARAMETER, FALSE
    kErrorFdError, // ERROR_INVALID_PARAMETER, FD_ERROR
    kEngine,       // the engine's routine of the same name gives the result
    kQuietFalse,   // FALSE, last error untouched
};

// The engine's routine as a driver's caller would reach it; null when the engine does not offer it.
FARPROC EngineRoutine(const char* name) {
    // Takes the library if the process already has it and loads it otherwise. The reference from
    // LoadLibraryW is kept on purpose of the returned address, which must stay valid after this
    // function returns.
    HMODULE h = GetModuleHandleW(u"gdi32.dll");
    if (h == nullptr) {
        h = LoadLibraryW(u"gdi32.dll");
    }
    return h != nullptr ? GetProcAddress(h, name) : nullptr;
}

// One row per hook, so that a single loop can test them all. Every result is widened to ULONG_PTR,
// which lets pointers, BOOLs and ULONGs be compared with one expected value; hooks without a
// result report 0. The engine name and callEngine are set just for kEngine rows and null in the
// others.
struct HookCase {
    const char* name;
    Outcome outcome;
    const char* engine; // the engine routine of kEngine
    // Calls the hook (taken from the table) with the context, through a surface where the hook takes one.
    std::function<ULONG_PTR(const HookTest&, DHPDEV, SURFOBJ*)> call;
    // Calls the engine routine with the same arguments.
    std::function<ULONG_PTR(FARPROC, SURFOBJ*)> callEngine;
};

// Casts an engine address to a hook's type. The rows use the Drv type for the Eng routine, which
// works because each such pair shares one parameter list.
template <typename F> F As(FARPROC p) {
    return reinterpret_cast<F>(p);
}

// The context reaches a hook by one of two routes. Hooks that take a DHPDEV get it directly and
// their rows ignore the surface; the others get the surface, whose dhpdev holds the same pointer.
// The remaining arguments are small zeroed or minimal structures. A new hook that checks its
// context needs a row here, with the outcome its failure gives.
std::vector<HookCase> HookCases() {
    return {
        {"DrvCompletePDEV", Outcome::kErrorVoid, nullptr,
         [](const HookTest& t, DHPDEV d, SURFOBJ*) {
             // The handle is an arbitrary value that is merely passed along. As the hook returns
             // nothing, the row returns 0, and only the last error and the unchanged context tell
             // whether the check worked.
             t.Hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(d, reinterpret_cast<HDEV>(0x1234));
             return ULONG_PTR{0};
         },
         nullptr},
        {"DrvDisablePDEV", Outcome::kErrorVoid, nullptr,
         [](const HookTest& t, DHPDEV d, SURFOBJ*) {
             t.Hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(d);
             return ULONG_PTR{0};
         },
         nullptr},
        {"DrvDisableSurface", Outcome::kErrorVoid, nullptr,
         [](const HookTest& t, DHPDEV d, SURFOBJ*) {
             t.Hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(d);
             return ULONG_PTR{0};
         },
         nullptr},
        {"DrvEnableSurface", Outcome::kErrorNull, nullptr,
         [](const HookTest& t, DHPDEV d, SURFOBJ*) {
             return reinterpret_cast<ULONG_PTR>(t.Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(d));
         },
         nullptr},
        {"DrvQueryFont", Outcome::kErrorNull, nullptr,
         [](const HookTest& t, DHPDEV d, SURFOBJ*) {
             // Receives the hook's identifier for the returned data. It is required by the
             // signature, and the row does not look at it, since a rejected call has nothing to
             // identify.
             ULONG_PTR id = 0;
             return reinterpret_cast<ULONG_PTR>(t.Hook<PFN_DrvQueryFont>(INDEX_DrvQueryFont)(d, 0, 1, &id));
         },
         nullptr},
        {"DrvQueryFontTree", Outcome::kErrorNull, nullptr,
         [](const HookTest& t, DHPDEV d, SURFOBJ*) {
             ULONG_PTR id = 0;
             return reinterpret_cast<ULONG_PTR>(
                 t.Hook<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree)(d, 0, 1, QFT_GLYPHSET, &id));
         },
         nullptr},
        {"DrvStartDoc", Outcome::kErrorFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             // A local array rather than a literal, because the hook takes a pointer to writable
             // characters.
             WCHAR name[] = u"doc";
             return ULONG_PTR(t.Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, name, 5));
         },
         nullptr},
        {"DrvStartPage", Outcome::kErrorFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             return ULONG_PTR(t.Hook<PFN_DrvStartPage>(INDEX_DrvStartPage)(so));
         },
         nullptr},
        {"DrvSendPage", Outcome::kErrorFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             return ULONG_PTR(t.Hook<PFN_DrvSendPage>(INDEX_DrvSendPage)(so));
         },
         nullptr},
        {"DrvEndDoc", Outcome::kErrorFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             return ULONG_PTR(t.Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, ED_ABORTDOC));
         },
         nullptr},
        {"DrvStartBanding", Outcome::kErrorFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             POINTL pt{5, 5};
             return ULONG_PTR(t.Hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(so, &pt));
         },
         nullptr},
        {"DrvNextBand", Outcome::kErrorFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             POINTL pt{5, 5};
             return ULONG_PTR(t.Hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(so, &pt));
         },
         nullptr},
        {"DrvRealizeBrush", Outcome::kErrorFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             BRUSHOBJ bo{};
             return ULONG_PTR(
                 t.Hook<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush)(&bo, so, nullptr, nullptr, nullptr, 0));
         },
         nullptr},
        {"DrvEscape", Outcome::kErrorFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             // An escape that is not supported also returns 0, so here it is the last error that
             // separates a rejected context from an ordinary "no".
             return ULONG_PTR(
                 t.Hook<PFN_DrvEscape>(INDEX_DrvEscape)(so, QUERYESCSUPPORT, 0, nullptr, 0, nullptr));
         },
         nullptr},
        {"DrvQueryFontData", Outcome::kErrorFdError, nullptr,
         [](const HookTest& t, DHPDEV d, SURFOBJ*) {
             FONTOBJ fo{};
             // The hook returns a signed LONG, and FD_ERROR is 0xFFFFFFFF. Going through ULONG
             // first gives 0x00000000FFFFFFFF in a 64-bit ULONG_PTR; widening -1 directly would
             // give 0xFFFFFFFFFFFFFFFF and never match.
             return ULONG_PTR(static_cast<ULONG>(t.Hook<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData)(
                 d, &fo, QFD_GLYPHANDBITMAP, 1, nullptr, nullptr, 0)));
         },
         nullptr},
        {"DrvQueryTrueTypeOutline", Outcome::kErrorFdError, nullptr,
         [](const HookTest& t, DHPDEV d, SURFOBJ*) {
             FONTOBJ fo{};
             // Narrowed to ULONG before widening for the same reason as in the DrvQueryFontData
             // row.
             return ULONG_PTR(static_cast<ULONG>(t.Hook<PFN_DrvQueryTrueTypeOutline>(
                 INDEX_DrvQueryTrueTypeOutline)(d, &fo, 1, TRUE, nullptr, 0, nullptr)));
         },
         nullptr},
        {"DrvBitBlt", Outcome::kEngine, "EngBitBlt",
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             RECTL rc{0, 0, 4, 4};
             return ULONG_PTR(t.Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(
                 so, nullptr, nullptr, nullptr, nullptr, &rc, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
         },
         [](FARPROC p, SURFOBJ* so) {
             RECTL rc{0, 0, 4, 4};
             // The arguments repeat those of the hook call above and must be changed together with
             // them, or the two results stop being comparable. The rectangle is built anew, so a
             // callee that writes to it cannot influence the other call.
             return ULONG_PTR(As<PFN_DrvBitBlt>(p)(so, nullptr, nullptr, nullptr, nullptr, &rc, nullptr,
                                                   nullptr, nullptr, nullptr, 0xF0F0));
         }},
        {"DrvCopyBits", Outcome::kEngine, "EngCopyBits",
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             RECTL rc{0, 0, 4, 4};
             POINTL pt{0, 0};
             // The surface is both target and source, so the bad context is the only one the hook
             // can find, whichever of the two it looks at.
             return ULONG_PTR(t.Hook<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(so, so, nullptr, nullptr, &rc, &pt));
         },
         [](FARPROC p, SURFOBJ* so) {
             RECTL rc{0, 0, 4, 4};
             POINTL pt{0, 0};
             return ULONG_PTR(As<PFN_DrvCopyBits>(p)(so, so, nullptr, nullptr, &rc, &pt));
         }},
        {"DrvStretchBlt", Outcome::kEngine, "EngStretchBlt",
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             RECTL rc{0, 0, 4, 4};
             return ULONG_PTR(t.Hook<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(
                 so, so, nullptr, nullptr, nullptr, nullptr, nullptr, &rc, &rc, nullptr, COLORONCOLOR));
         },
         [](FARPROC p, SURFOBJ* so) {
             RECTL rc{0, 0, 4, 4};
             return ULONG_PTR(As<PFN_DrvStretchBlt>(p)(so, so, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       &rc, &rc, nullptr, COLORONCOLOR));
         }},
        {"DrvStretchBltROP", Outcome::kEngine, "EngStretchBltROP",
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             RECTL rc{0, 0, 4, 4};
             return ULONG_PTR(t.Hook<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(
                 so, so, nullptr, nullptr, nullptr, nullptr, nullptr, &rc, &rc, nullptr, COLORONCOLOR,
                 nullptr, 0xCCCC));
         },
         [](FARPROC p, SURFOBJ* so) {
             RECTL rc{0, 0, 4, 4};
             return ULONG_PTR(As<PFN_DrvStretchBltROP>(p)(so, so, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          &rc, &rc, nullptr, COLORONCOLOR, nullptr, 0xCCCC));
         }},
        {"DrvGradientFill", Outcome::kEngine, "EngGradientFill",
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             TRIVERTEX v[2] = {};
             // The rectangle names vertices 0 and 1, the two elements of v, so the mesh is well
             // formed and only the context is at fault.
             GRADIENT_RECT r{0, 1};
             RECTL rc{0, 0, 4, 4};
             POINTL pt{0, 0};
             return ULONG_PTR(t.Hook<PFN_DrvGradientFill>(INDEX_DrvGradientFill)(
                 so, nullptr, nullptr, v, 2, &r, 1, &rc, &pt, GRADIENT_FILL_RECT_H));
         },
         [](FARPROC p, SURFOBJ* so) {
             TRIVERTEX v[2] = {};
             GRADIENT_RECT r{0, 1};
             RECTL rc{0, 0, 4, 4};
             POINTL pt{0, 0};
             return ULONG_PTR(As<PFN_DrvGradientFill>(p)(so, nullptr, nullptr, v, 2, &r, 1, &rc, &pt,
                                                         GRADIENT_FILL_RECT_H));
         }},
        {"DrvTextOut", Outcome::kEngine, "EngTextOut",
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             // A zeroed STROBJ has no glyphs. Hook and engine get equal but separate objects, so
             // state changed by one call is not seen by the other.
             STROBJ str{};
             FONTOBJ fo{};
             BRUSHOBJ bo{};
             POINTL pt{0, 0};
             return ULONG_PTR(t.Hook<PFN_DrvTextOut>(INDEX_DrvTextOut)(so, &str, &fo, nullptr, nullptr,
                                                                       nullptr, &bo, nullptr, &pt, 0x0D0D));
         },
         [](FARPROC p, SURFOBJ* so) {
             STROBJ str{};
             FONTOBJ fo{};
             BRUSHOBJ bo{};
             POINTL pt{0, 0};
             return ULONG_PTR(
                 As<PFN_DrvTextOut>(p)(so, &str, &fo, nullptr, nullptr, nullptr, &bo, nullptr, &pt, 0x0D0D));
         }},
        {"DrvStrokeAndFillPath", Outcome::kEngine, "EngStrokeAndFillPath",
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             PATHOBJ po{};
             BRUSHOBJ bo{};
             LINEATTRS la{};
             POINTL pt{0, 0};
             return ULONG_PTR(t.Hook<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(
                 so, &po, nullptr, nullptr, &bo, &la, &bo, &pt, 0x0D0D, FP_ALTERNATEMODE));
         },
         [](FARPROC p, SURFOBJ* so) {
             PATHOBJ po{};
             BRUSHOBJ bo{};
             LINEATTRS la{};
             POINTL pt{0, 0};
             return ULONG_PTR(As<PFN_DrvStrokeAndFillPath>(p)(so, &po, nullptr, nullptr, &bo, &la, &bo, &pt,
                                                              0x0D0D, FP_ALTERNATEMODE));
         }},
        {"DrvLineTo", Outcome::kQuietFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             // This row and the ones after it expect FALSE with the sentinel still in place. An
             // ERROR_INVALID_PARAMETER here would fail the test, although the return value would
             // be the same.
             BRUSHOBJ bo{};
             RECTL rc{0, 0, 4, 4};
             return ULONG_PTR(
                 t.Hook<PFN_DrvLineTo>(INDEX_DrvLineTo)(so, nullptr, &bo, 0, 0, 3, 3, &rc, 0x0D0D));
         },
         nullptr},
        {"DrvStrokePath", Outcome::kQuietFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             PATHOBJ po{};
             BRUSHOBJ bo{};
             LINEATTRS la{};
             POINTL pt{0, 0};
             return ULONG_PTR(t.Hook<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(so, &po, nullptr, nullptr, &bo,
                                                                             &pt, &la, 0x0D0D));
         },
         nullptr},
        {"DrvPaint", Outcome::kQuietFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             BRUSHOBJ bo{};
             POINTL pt{0, 0};
             return ULONG_PTR(t.Hook<PFN_DrvPaint>(INDEX_DrvPaint)(so, nullptr, &bo, &pt, 0x0D0D));
         },
         nullptr},
        {"DrvFillPath", Outcome::kQuietFalse, nullptr,
         [](const HookTest& t, DHPDEV, SURFOBJ* so) {
             PATHOBJ po{};
             BRUSHOBJ bo{};
             POINTL pt{0, 0};
             return ULONG_PTR(t.Hook<PFN_DrvFillPath>(INDEX_DrvFillPath)(so, &po, nullptr, &bo, &pt, 0x0D0D,
                                                                         FP_ALTERNATEMODE));
         },
         nullptr},
    };
}

// The kinds of context that fail the check: none at all, a foreign record, and a record of this core with
// one of its tags damaged.
struct BadContext {
    const char* name;
    // Receives a record fresh from RdAllocPdev and spoils it in place. The lambdas in the table
    // capture nothing, so they convert to a plain function pointer.
    void (*damage)(RDPDEV* pdev); // null: a null context
};

// The last four rows each change one field of a good record, so each proves that this very field
// is checked. The size is tried one below and eight above RDPDEV_SIZE: the check has to demand the
// exact size, not a minimum.
const BadContext kBadContexts[] = {
    {"null", nullptr},
    {"foreign", [](RDPDEV* p) { memset(p, 0x11, sizeof(*p)); }},
    {"zeroed", [](RDPDEV* p) { memset(p, 0, sizeof(*p)); }},
    {"first word", [](RDPDEV* p) { p->wSignature = 0x8941; }},
    {"size field", [](RDPDEV* p) { p->cbSize = RDPDEV_SIZE - 1; }},
    {"size field large", [](RDPDEV* p) { p->cbSize = RDPDEV_SIZE + 8; }},
    {"guard word", [](RDPDEV* p) { p->wGuard = 0x0940; }},
};

// Runs each hook against each kind of bad context, 7 * 27 = 189 calls. For each pair it builds the
// context, works out the expected result and error, calls the hook, and then compares result,
// error and the bytes of the context.
TEST_F(HookTest, EveryHookRejectsABadContext) {
    for (const BadContext& bad : kBadContexts) {
        for (const HookCase& hook : HookCases()) {
            SCOPED_TRACE(std::string(hook.name) + " with a " + bad.name + " context");
            RDPDEV* pdev = nullptr;
            if (bad.damage != nullptr) {
                // Each call gets its own record, so a hook that wrongly writes to one cannot spoil
                // the cases that follow.
                pdev = RdAllocPdev();
                ASSERT_NE(pdev, nullptr);
                bad.damage(pdev);
            }
            std::vector<BYTE> before;
            if (pdev != nullptr) {
                // The copy is taken after the damage, because the damaged state is what the hook
                // must leave as it is.
                before.assign(reinterpret_cast<BYTE*>(pdev), reinterpret_cast<BYTE*>(pdev) + sizeof(RDPDEV));
            }
            SURFOBJ so{};
            so.dhpdev = reinterpret_cast<DHPDEV>(pdev);

            // These defaults serve kErrorVoid, kErrorNull and kErrorFalse, whose results all widen
            // to 0. The switch changes only what differs for the other outcomes.
            ULONG_PTR expected = 0;
            DWORD expectedError = static_cast<DWORD>(ERROR_INVALID_PARAMETER);
            switch (hook.outcome) {
            case Outcome::kErrorFdError:
                expected = FD_ERROR;
                break;
            case Outcome::kQuietFalse:
                expectedError = kSentinelError;
                break;
            case Outcome::kEngine: {
                // The engine's answer is measured, not written down, since it depends on the
                // platform. The routine is called first with the same surface, and whatever it
                // returns and leaves as last error becomes the expectation.
                FARPROC engine = EngineRoutine(hook.engine);
                if (engine != nullptr) {
                    // Uses the same starting value as the hook call below. If the engine sets no
                    // error, the sentinel itself is expected, and the hook must not have set one
                    // either.
                    SetLastError(kSentinelError);
                    expected = hook.callEngine(engine, &so);
                    expectedError = GetLastError();
                } else {
                    // Without the engine routine the hook must return 0, the default kept in
                    // expected, and report the failed lookup as its last error.
                    expectedError = static_cast<DWORD>(ERROR_PROC_NOT_FOUND);
                }
                break;
            }
            default:
                break;
            }

            // Must come after the engine has been looked up and called, as both can change the
            // last error.
            SetLastError(kSentinelError);
            ULONG_PTR result = hook.call(*this, reinterpret_cast<DHPDEV>(pdev), &so);
            // Read at once, before the EXPECT macros and the cleanup can run code that changes it.
            DWORD error = GetLastError();
            EXPECT_EQ(result, expected);
            EXPECT_EQ(error, expectedError);
            if (pdev != nullptr) {
                // This also covers hooks such as DrvDisablePDEV, which must not release a record
                // that fails the check: the test still reads it here and frees it itself on the
                // next line.
                EXPECT_EQ(memcmp(pdev, before.data(), before.size()), 0) << "the context was touched";
                RdFreePdev(pdev);
            }
        }
    }
}

// This hook takes two contexts, which the rows of HookCases cannot express. Each bad one is paired
// with a good one, in both positions, so checking only the old or only the new context would let
// one of the pairs through.
TEST_F(HookTest, ResetPdevChecksBothContexts) {
    auto resetPdev = Hook<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    RDPDEV* good = RdAllocPdev();
    RDPDEV* bad = RdAllocPdev();
    ASSERT_NE(good, nullptr);
    ASSERT_NE(bad, nullptr);
    // One wrong tag is enough to make the record bad; the rest stays as RdAllocPdev left it.
    bad->wGuard = 0;
    auto h = [](RDPDEV* p) { return reinterpret_cast<DHPDEV>(p); };
    struct Pair {
        DHPDEV oldPdev;
        DHPDEV newPdev;
    };
    const Pair pairs[] = {{h(bad), h(good)}, {h(good), h(bad)}, {nullptr, h(good)}, {h(good), nullptr}};
    for (const Pair& pair : pairs) {
        SetLastError(kSentinelError);
        EXPECT_FALSE(resetPdev(pair.oldPdev, pair.newPdev));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SetLastError(kSentinelError);
    // The same record may serve as old and new context. The call does not take ownership of it, so
    // it is still freed once below.
    EXPECT_TRUE(resetPdev(h(good), h(good)));
    RdFreePdev(good);
    RdFreePdev(bad);
}

// The font object is all zeros and leads to no context, yet the call must go through and leave the
// sentinel in place. A context check here would set an error.
TEST_F(HookTest, DestroyFontChecksNothing) {
    auto destroyFont = Hook<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont);
    FONTOBJ fo{};
    SetLastError(kSentinelError);
    destroyFont(&fo);
    EXPECT_EQ(GetLastError(), kSentinelError);
}

// ---- A good context -------------------------------------------------------------------------------------

TEST_F(HookTest, EnabledContextPassesEveryCheck) {
    auto enablePdev = Hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    auto completePdev = Hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
    auto disablePdev = Hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV);
    // A context is made for a printer the spooler knows: the installed Q8450N.
    testkit::PrinterSetup setup;
    // The printer is installed from the same folder the fixture loaded the module from, so both
    // use the same driver files.
    setup.driverDir = testkit::DriverDir();
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    // Kept as a non-const string because OpenPrinterW takes a writable pointer to the name.
    std::u16string queue = testkit::QueueNameOf(setup);
    HANDLE hPrinter = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue.data(), &hPrinter, nullptr));
    // Of all the arguments only the last, the printer handle, is given. The mode, the capability
    // buffers and the names are null with size 0, and the hook must still produce a context.
    DHPDEV dhpdev =
        enablePdev(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, hPrinter);
    ASSERT_NE(dhpdev, nullptr);
    auto* pdev = reinterpret_cast<RDPDEV*>(dhpdev);
    ASSERT_TRUE(RdIsValidPdev(pdev));
    // The context keeps the caller's handle value itself, not a newly opened one. The handle
    // therefore has to stay open for as long as the context is in use.
    HANDLE hKept = pdev->Device.hPrinter;
    EXPECT_EQ(hKept, hPrinter);

    completePdev(dhpdev, reinterpret_cast<HDEV>(0x1234));
    // Shows that completing the context stores the engine's handle; the value is arbitrary and
    // just compared.
    HANDLE hdev = pdev->Device.hdev;
    EXPECT_EQ(hdev, reinterpret_cast<HANDLE>(0x1234));

    SURFOBJ so{};
    so.dhpdev = dhpdev;
    WCHAR docName[] = u"Report";
    EXPECT_TRUE(Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&so, docName, 42));
    DWORD jobId = pdev->Device.dwJobId;
    EXPECT_EQ(jobId, 42u);
    WCHAR kept[260];
    // Copies 260 characters, which the field must be able to supply. The string built from the
    // copy ends at the first zero, so the comparison covers the name and its terminator but not
    // what follows.
    memcpy(kept, pdev->Device.szDocName, sizeof(kept));
    EXPECT_EQ(std::u16string(kept), u"Report");

    // The input of QUERYESCSUPPORT is the number of the escape being asked about. Here the escape
    // asks about itself, and 1 means supported.
    WORD query = QUERYESCSUPPORT;
    EXPECT_EQ(Hook<PFN_DrvEscape>(INDEX_DrvEscape)(&so, QUERYESCSUPPORT, sizeof(query), &query, 0, nullptr),
              1u);

    // The text and graphics hooks draw through the driver themselves (tests/text, tests/graphics). A string
    // in a font the driver cannot draw (a raster font) fails instead of vanishing, and writes nothing.
    {
        GLYPHPOS gp{};
        STROBJ str{};
        // One glyph, so there is something to draw and the font type has to be dealt with.
        str.cGlyphs = 1;
        str.pgp = &gp;
        FONTOBJ fo{};
        fo.flFontType = FO_TYPE_RASTER;
        BRUSHOBJ bo{};
        POINTL pt{0, 0};
        auto textOut = Hook<PFN_DrvTextOut>(INDEX_DrvTextOut);
        SetLastError(kSentinelError);
        EXPECT_FALSE(textOut(&so, &str, &fo, nullptr, nullptr, nullptr, &bo, nullptr, &pt, 0x0D0D));
        // The code tells this refusal apart from other failures: ERROR_NOT_SUPPORTED comes from
        // the font, while an untouched sentinel would mean a silent failure.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    }

    // An abort is no failure; the document's state ends with it.
    SetLastError(kSentinelError);
    EXPECT_TRUE(Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&so, ED_ABORTDOC));
    // Read while the context still exists, since the next hook call disables it.
    DWORD state = pdev->Device.dwState;
    EXPECT_EQ(state, 0u);

    disablePdev(dhpdev);
    // Closed only after the context is disabled, because the context holds this same handle. The
    // hook does not close it for the caller.
    ClosePrinter(hPrinter);
}

// ---- The module's load ----------------------------------------------------------------------------------

TEST(HookModuleTest, LoadFailsWithoutTheDescription) {
    // A plain TEST with its own machine instead of HookTest, whose SetUp would already require a
    // successful load. This test has to control which files lie beside the module.
    testkit::ScopedMachine machine;
    std::string folder = machine.Root() + "/bare";
    ASSERT_TRUE(CreateDirectoryW(WinPath(folder).c_str(), nullptr));
    ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_X.DLL", folder + "/WDRX7T_X.DLL"));
    SetLastError(0);
    // A library whose entry routine reports failure is unloaded again, and LoadLibraryW returns
    // null with ERROR_DLL_INIT_FAILED. The code shows that the file was found and started, unlike
    // a wrong path, which gives a different error.
    HMODULE h = LoadLibraryW(WinPath(folder + "/WDRX7T_X.DLL").c_str());
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // An unexpected success must be undone here; otherwise the second load would only add a
    // reference to the loaded module and its start would not run again.
    if (h != nullptr) {
        FreeLibrary(h);
    }

    // With the description beside it the same module loads.
    ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_D.XPD", folder + "/WDRX7T_D.XPD"));
    // The same path as before, with the description as the only difference in the folder, so the
    // changed outcome can be put down to that file.
    h = LoadLibraryW(WinPath(folder + "/WDRX7T_X.DLL").c_str());
    EXPECT_NE(h, nullptr);
    if (h != nullptr) {
        FreeLibrary(h);
    }
}

} // namespace
