// Engine paths (built from moves, lines, Béziers and closes, enumerated as PATHDATA records) and clips
// made from rectangle lists (banding, complexity and enumeration in each direction).
#include <vector>

#include <testkit/fixture.hpp>
#include <winddi.h>
#include <winplat/engine.hpp>

// Checks engine paths and clips by building them, enumerating them back and comparing the result
// with literal tables. Paths go through Build, which replays a list of operations, and Enumerate,
// which collects the records; clips go through EnumerateClip, which gathers rectangles over as
// many calls as the given room requires. An enumeration has to be started before it is read, and
// starting it again rewinds it. Path coordinates are 28.4 fixed point, 16 units to a pixel, while
// clip rectangles are in whole pixels. The comparison and print operators sit in the global
// namespace beside the Windows types, where argument-dependent lookup finds them from inside std
// and the test library.
bool operator==(const POINTFIX& a, const POINTFIX& b) {
    return a.x == b.x && a.y == b.y;
}
bool operator==(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& os, const RECTL& r) {
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

struct Op {
    char kind; // 'M' move, 'L' lines, 'B' Béziers, 'C' close
    std::vector<POINTFIX> points;
};
// One enumerated PATHDATA record with its points copied out, so it stays valid after the path is
// deleted.
struct Rec {
    FLONG flags;
    std::vector<POINTFIX> points;
    bool operator==(const Rec& o) const { return flags == o.flags && points == o.points; }
};
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    os << "{flags " << r.flags << ":";
    for (const POINTFIX& p : r.points) {
        os << " (" << p.x << "," << p.y << ")";
    }
    return os << "}";
}

// A failed ASSERT leaves only this function, and the calling test carries on with a partly built
// path.
void Build(PATHOBJ* path, const std::vector<Op>& ops) {
    // Each operation is copied because the path functions take pointers to mutable points, which
    // the const list could not supply.
    for (Op op : ops) {
        switch (op.kind) {
        case 'M':
            ASSERT_TRUE(PATHOBJ_bMoveTo(path, op.points[0]));
            break;
        case 'L':
            ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, op.points.data(), static_cast<ULONG>(op.points.size())));
            break;
        case 'B':
            ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, op.points.data(), static_cast<ULONG>(op.points.size())));
            break;
        // Any kind other than M, L or B ends up here and closes the figure.
        default:
            ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
        }
    }
}

std::vector<Rec> Enumerate(PATHOBJ* path) {
    std::vector<Rec> out;
    PATHOBJ_vEnumStart(path);
    PATHDATA pd{};
    BOOL more;
    do {
        // The last record arrives together with a FALSE result, so the data is handled before the
        // loop condition is looked at. An empty path gives FALSE with a count of 0, and then
        // nothing is stored.
        more = PATHOBJ_bEnum(path, &pd);
        if (pd.count != 0) {
            out.push_back(Rec{pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
        }
    } while (more);
    return out;
}

// Shorthands for the expected record flags: B opens a sub-path, E ends it, C closes it and Z marks
// Bézier points. A sub-path that fits in one record carries both B and E.
constexpr FLONG B = PD_BEGINSUBPATH | PD_RESETSTYLE;
constexpr FLONG E = PD_ENDSUBPATH;
constexpr FLONG C = PD_CLOSEFIGURE;
constexpr FLONG Z = PD_BEZIERS;

class EnginePath : public testkit::MachineTest {};

TEST_F(EnginePath, EnumeratesTheRecordsItWasBuiltFrom) {
    // 160 is 10 pixels and 320 is 20. Only e, at (-1.5, 2.5) pixels, and f are off the whole-pixel
    // grid.
    const POINTFIX a{0, 0}, b{160, 0}, c{160, 160}, d{0, 160}, e{-24, 40}, f{8, 7}, g{320, 320};
    struct Case {
        const char* name;
        std::vector<Op> ops;
        // A new record starts where lines change to Béziers or back. The move's point opens the
        // first record, and later records do not repeat the point they continue from.
        std::vector<Rec> records;
        // Counts line segments and Bézier curves; the edge added by a close is not counted, so
        // three lines and a close give 3. One line, one Bézier and two lines give 4.
        ULONG curves;
        // PO_ALL_INTEGERS is expected where all the points used are multiples of 16. The case that
        // moves to e has neither flag for that reason.
        FLONG fl;
    };
    const Case cases[] = {
        {"move, three lines, close",
         {{'M', {a}}, {'L', {b, c, d}}, {'C', {}}},
         {{B | E | C, {a, b, c, d}}},
         3,
         PO_ALL_INTEGERS},
        {"move and two Béziers",
         {{'M', {a}}, {'B', {b, c, d, e, f, g}}},
         {{B | E | Z, {a, b, c, d, e, f, g}}},
         2,
         PO_BEZIERS},
        {"lines, Bézier, lines",
         {{'M', {a}}, {'L', {b}}, {'B', {c, d, e}}, {'L', {f, g}}},
         {{B, {a, b}}, {Z, {c, d, e}}, {E, {f, g}}},
         4,
         PO_BEZIERS},
        {"two figures, the second closed",
         {{'M', {a}}, {'L', {b}}, {'M', {c}}, {'L', {d, g}}, {'C', {}}},
         {{B | E, {a, b}}, {B | E | C, {c, d, g}}},
         3,
         PO_ALL_INTEGERS},
        {"a move after a move replaces it", {{'M', {a}}, {'M', {e}}, {'L', {b}}}, {{B | E, {e, b}}}, 1, 0},
        {"drawing on after a close starts at the figure's start",
         {{'M', {b}}, {'L', {c}}, {'C', {}}, {'L', {g}}},
         {{B | E | C, {b, c}}, {B | E, {b, g}}},
         2,
         PO_ALL_INTEGERS},
        {"a trailing move is no sub-path",
         {{'M', {a}}, {'L', {b}}, {'M', {c}}},
         {{B | E, {a, b}}},
         1,
         PO_ALL_INTEGERS},
        {"lines added in pieces share a record",
         {{'M', {a}}, {'L', {b}}, {'L', {c}}},
         {{B | E, {a, b, c}}},
         2,
         PO_ALL_INTEGERS},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        PATHOBJ* path = EngCreatePath();
        ASSERT_NE(path, nullptr);
        Build(path, t.ops);
        EXPECT_EQ(Enumerate(path), t.records);
        EXPECT_EQ(Enumerate(path), t.records) << "a second enumeration gives the same";
        EXPECT_EQ(path->cCurves, t.curves);
        EXPECT_EQ(path->fl, t.fl);
        EngDeletePath(path);
    }
}

TEST_F(EnginePath, BoundsExcludeTheRightAndBottomEdges) {
    PATHOBJ* path = EngCreatePath();
    // Nonzero start values show that an empty path really writes an all-zero box.
    RECTFX box{1, 2, 3, 4};
    PATHOBJ_vGetBounds(path, &box);
    EXPECT_TRUE(box.xLeft == 0 && box.yTop == 0 && box.xRight == 0 && box.yBottom == 0);
    PATHDATA pd{};
    EXPECT_FALSE(PATHOBJ_bEnum(path, &pd));
    EXPECT_EQ(pd.count, 0u);

    // Control points count towards the bounds: (100, -8) sets both the top and the right edge. The
    // edges right and bottom are one unit past the largest coordinates, so 100 becomes 101 and 64
    // becomes 65. The trailing move to 999 draws nothing and is left out.
    Build(path, {{'M', {{-24, 40}}}, {'B', {{100, -8}, {5, 5}, {64, 64}}}, {'M', {{999, 999}}}});
    PATHOBJ_vGetBounds(path, &box);
    EXPECT_EQ(box.xLeft, -24);
    EXPECT_EQ(box.yTop, -8);
    EXPECT_EQ(box.xRight, 101);
    EXPECT_EQ(box.yBottom, 65);
    EngDeletePath(path);
}

TEST_F(EnginePath, RefusesWhatCannotBeBuilt) {
    PATHOBJ* path = EngCreatePath();
    POINTFIX pts[4] = {{16, 16}, {32, 32}, {48, 48}, {64, 64}};
    SetLastError(0);
    EXPECT_FALSE(PATHOBJ_bPolyLineTo(path, pts, 1)) << "no current point";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(PATHOBJ_bMoveTo(path, POINTFIX{0, 0}));
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path, pts, 4)) << "not three points a curve";
    EXPECT_FALSE(PATHOBJ_bPolyLineTo(path, nullptr, 2));
    // The path holds just the successful move at this point, and a lone move is no sub-path, so
    // the enumeration is empty.
    EXPECT_TRUE(Enumerate(path).empty()) << "a refused call adds nothing";
    EngDeletePath(path);

    PATHOBJ foreign{};
    EXPECT_FALSE(PATHOBJ_bMoveTo(&foreign, POINTFIX{0, 0}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

std::vector<RECTL> EnumerateClip(CLIPOBJ* clip, ULONG direction, BOOL all, ULONG room) {
    std::vector<RECTL> out;
    CLIPOBJ_cEnumStart(clip, all, CT_RECTANGLES, direction, 0);
    // The buffer is a count followed by rectangles of four 32-bit words each, with eight filler
    // words behind. For a room of 3, cj is 4 + 3 * 16 = 52 bytes and the first filler word is at
    // index 13.
    std::vector<ULONG> buffer(1 + room * 4 + 8, 0xCCCCCCCC);
    const ULONG cj = static_cast<ULONG>(sizeof(ULONG) + room * sizeof(RECTL));
    BOOL more;
    int calls = 0;
    do {
        more = CLIPOBJ_bEnum(clip, cj, buffer.data());
        ULONG c = buffer[0];
        EXPECT_LE(c, room);
        const auto* rects = reinterpret_cast<const RECTL*>(buffer.data() + 1);
        out.insert(out.end(), rects, rects + c);
        // The word straight after the permitted area must keep its fill value after every call.
        EXPECT_EQ(buffer[1 + room * 4], 0xCCCCCCCCu) << "nothing written past cj";
    } while (more && ++calls < 100);
    // The cap of 100 calls ends the loop even if the enumeration keeps reporting more.
    return out;
}

class EngineClip : public testkit::MachineTest {};

TEST_F(EngineClip, ComplexClipEnumeratesInEachDirection) {
    // a and b form the band from y 0 to 5, c and d the band from 5 to 10. They are passed in
    // shuffled order, so the order that comes out has to be derived from their positions.
    const RECTL a{0, 0, 10, 5}, b{20, 0, 30, 5}, c{5, 5, 15, 10}, d{25, 5, 35, 10};
    CLIPOBJ* clip = winplat::engine::CreateRectClip({d, a, c, b});
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(clip->iFComplexity, FC_RECT4);
    EXPECT_EQ(clip->iMode, TC_RECTANGLES);
    EXPECT_EQ(clip->rclBounds, (RECTL{0, 0, 35, 10}));
    EXPECT_NE(clip->iUniq, 0u);

    struct Case {
        ULONG direction;
        std::vector<RECTL> order;
    };
    // The vertical part of the direction orders the bands and the horizontal part the rectangles
    // within a band, so CD_LEFTUP is the exact reverse of CD_RIGHTDOWN. CD_ANY is expected to
    // match CD_RIGHTDOWN.
    const Case cases[] = {
        {CD_RIGHTDOWN, {a, b, c, d}}, {CD_LEFTDOWN, {b, a, d, c}}, {CD_RIGHTUP, {c, d, a, b}},
        {CD_LEFTUP, {d, c, b, a}},    {CD_ANY, {a, b, c, d}},
    };
    for (const Case& t : cases) {
        // These sizes cover one rectangle per call, an uneven split of 3 and 1, an exact fit, and
        // room to spare.
        for (ULONG room : {1u, 3u, 4u, 10u}) {
            SCOPED_TRACE(testing::Message() << "direction " << t.direction << " room " << room);
            EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, t.direction, 0), 4u);
            EXPECT_EQ(EnumerateClip(clip, t.direction, TRUE, room), t.order);
        }
    }
    // A limit of 3 is below the four rectangles, so the count is replaced by 0xFFFFFFFF; a limit
    // of 0 above meant no limit. The next line passes a value that is no direction.
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 3), 0xFFFFFFFFu);
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, 7, 0), 0xFFFFFFFFu);

    // Not all: only what lies inside the (narrowed) bounds.
    const RECTL saved = clip->rclBounds;
    // The narrowed bounds end at x = 12: a fits whole, c is cut from 15 to 12, and b and d start
    // beyond it and disappear.
    clip->rclBounds = RECTL{0, 0, 12, 10};
    EXPECT_EQ(EnumerateClip(clip, CD_RIGHTDOWN, FALSE, 4), (std::vector<RECTL>{a, {5, 5, 12, 10}}));
    clip->rclBounds = saved;
    // With the old bounds back all four return uncut, so narrowing must not alter the stored
    // rectangles.
    EXPECT_EQ(EnumerateClip(clip, CD_RIGHTDOWN, FALSE, 4), (std::vector<RECTL>{a, b, c, d}));
    winplat::engine::DeleteClip(clip);
}

TEST_F(EngineClip, RectangleListsAreBanded) {
    struct Case {
        const char* name;
        std::vector<RECTL> input;
        std::vector<RECTL> bands;
        BYTE complexity;
    };
    // Rectangles are cut at each top and bottom edge and merged within a band. The squares are cut
    // at y 0, 5, 10 and 15, and the middle band covers x 0 to 15. Bands that touch and have equal
    // spans join into one; the bands ending at 5 and starting at 8 do not touch and stay apart. A
    // list that leaves one rectangle or none is DC_RECT.
    const Case cases[] = {
        {"overlapping squares",
         {{0, 0, 10, 10}, {5, 5, 15, 15}},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}},
         DC_COMPLEX},
        {"stacked with the same spans", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}, DC_RECT},
        {"touching side by side", {{0, 0, 5, 5}, {5, 0, 10, 5}}, {{0, 0, 10, 5}}, DC_RECT},
        {"a gap between bands stays",
         {{0, 0, 10, 5}, {0, 8, 10, 12}},
         {{0, 0, 10, 5}, {0, 8, 10, 12}},
         DC_COMPLEX},
        {"empty rectangles are dropped", {{3, 3, 3, 9}, {1, 1, 4, 2}, {5, 5, 2, 2}}, {{1, 1, 4, 2}}, DC_RECT},
        {"nothing", {}, {}, DC_RECT},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        CLIPOBJ* clip = winplat::engine::CreateRectClip(t.input);
        EXPECT_EQ(winplat::engine::ClipRects(clip), t.bands);
        EXPECT_EQ(clip->iDComplexity, t.complexity);
        EXPECT_EQ(EnumerateClip(clip, CD_ANY, TRUE, 2), t.bands);
        winplat::engine::DeleteClip(clip);
    }
}

TEST_F(EngineClip, TrivialClipAndClipPath) {
    CLIPOBJ* trivial = winplat::engine::CreateTrivialClip(RECTL{0, 0, 100, 50});
    EXPECT_EQ(trivial->iDComplexity, DC_TRIVIAL);
    EXPECT_EQ(EnumerateClip(trivial, CD_ANY, TRUE, 4), (std::vector<RECTL>{{0, 0, 100, 50}}));

    CLIPOBJ* clip = winplat::engine::CreateRectClip({{1, 2, 3, 4}, {10, 2, 12, 4}});
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    ASSERT_NE(path, nullptr);
    // Each rectangle becomes its own closed sub-path, clockwise from the top left, with pixels
    // multiplied by 16: {1, 2, 3, 4} starts at (16, 32) and its opposite corner is (48, 64).
    const std::vector<Rec> expected = {
        {B | E | C, {{16, 32}, {48, 32}, {48, 64}, {16, 64}}},
        {B | E | C, {{160, 32}, {192, 32}, {192, 64}, {160, 64}}},
    };
    EXPECT_EQ(Enumerate(path), expected);
    // The path from CLIPOBJ_ppoGetPath is the caller's to delete, separately from the clip.
    EngDeletePath(path);
    EXPECT_NE(trivial->iUniq, clip->iUniq);
    winplat::engine::DeleteClip(clip);
    winplat::engine::DeleteClip(trivial);

    CLIPOBJ foreign{};
    EXPECT_EQ(CLIPOBJ_cEnumStart(&foreign, TRUE, CT_RECTANGLES, CD_ANY, 0), 0xFFFFFFFFu);
    // 20 bytes is room for the count and one rectangle, so the size is no ground for the refusal.
    EXPECT_FALSE(CLIPOBJ_bEnum(&foreign, 20, reinterpret_cast<ULONG*>(&foreign)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
