// Paths: the path writer, the 16-bit test, relative point lists, and the sine and cosine tables.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/graphics.h"
#include "pclxl/xlpath.h"

// ---- Points
// ------------------------------------------------------------------------------------------------

VOID GrFixToShort(const POINTFIX* pIn, POINTS* pOut, ULONG cPoints) {
    // The shift drops the four fraction bits of the fixed-point value and rounds towards minus
    // infinity: 24 (1.5) gives 1 and -8 (-0.5) gives -1. The cast then keeps the low 16 bits, so
    // 32770 wraps to -32766. Relative output survives this, because offsets are taken in 16 bits
    // as well: from 32760 to the wrapped -32766 is still 10.
    for (ULONG i = 0; i < cPoints; ++i) {
        pOut[i].x = static_cast<SHORT>(pIn[i].x >> 4);
        pOut[i].y = static_cast<SHORT>(pIn[i].y >> 4);
    }
}

// Used where points go out as absolute positions: a wrapped coordinate would jump to the opposite
// side, so each one is held at -32767 or 32767 instead. The limits apply after the fraction is
// dropped.
VOID GrFixToShortClamped(const POINTFIX* pIn, POINTS* pOut, ULONG cPoints) {
    auto clamp = [](LONG v) { return static_cast<SHORT>(v < -0x7FFF ? -0x7FFF : (v > 0x7FFF ? 0x7FFF : v)); };
    for (ULONG i = 0; i < cPoints; ++i) {
        pOut[i].x = clamp(pIn[i].x >> 4);
        pOut[i].y = clamp(pIn[i].y >> 4);
    }
}

namespace {
// Picks one point type for the whole array: 1 when every offset fits a signed byte, otherwise 3. A
// single offset of 128 is enough to force 3, while -128 still fits; an empty array gives 1.
BYTE TypeOf(const POINTS* p, ULONG c) {
    for (ULONG i = 0; i < c; ++i) {
        if (p[i].x < -128 || p[i].x > 127 || p[i].y < -128 || p[i].y > 127) {
            return 3;
        }
    }
    return 1;
}
} // namespace

// Rewrites the points in place as offsets, each from the point before it and the first from ptRef.
// With ptRef (10,10), the points (15,10) (15,30) become (5,0) (0,20) and the result is 1.
BYTE GrLineToRelative(POINTS* pPoints, POINTS ptRef, ULONG cPoints) {
    POINTS prev = ptRef;
    for (ULONG i = 0; i < cPoints; ++i) {
        POINTS cur = pPoints[i];
        pPoints[i].x = static_cast<SHORT>(cur.x - prev.x);
        pPoints[i].y = static_cast<SHORT>(cur.y - prev.y);
        // The saved absolute point must be used here, since the array entry already holds an
        // offset.
        prev = cur;
    }
    return TypeOf(pPoints, cPoints);
}

// All three points of a curve are measured from that curve's start, not from each other; the start
// is ptRef for the first curve and the previous curve's end point after that. From (0,0), the
// points (1,1) (2,2) (3,3) therefore stay as they are.
BYTE GrBezierToRelative(POINTS* pPoints, POINTS ptRef, ULONG cPoints) {
    POINTS start = ptRef;
    for (ULONG i = 0; i < cPoints; i += 3) {
        ULONG n = cPoints - i < 3 ? cPoints - i : 3;
        // Read before the inner loop overwrites it, because the next curve starts at this absolute
        // position. The index also holds for a last group of fewer than three points.
        POINTS end = pPoints[i + n - 1];
        for (ULONG k = 0; k < n; ++k) {
            pPoints[i + k].x = static_cast<SHORT>(pPoints[i + k].x - start.x);
            pPoints[i + k].y = static_cast<SHORT>(pPoints[i + k].y - start.y);
        }
        start = end;
    }
    return TypeOf(pPoints, cPoints);
}

// ---- The 16-bit test
// ---------------------------------------------------------------------------------------

BOOL GrPathFitsShort(PATHOBJ* ppo) {
    PATHOBJ_vEnumStart(ppo);
    LONG px = 0;
    LONG py = 0;
    BOOL bMore;
    do {
        PATHDATA pd{};
        bMore = PATHOBJ_bEnum(ppo, &pd);
        for (ULONG i = 0; i < pd.count; ++i) {
            LONG x = pd.pptfx[i].x >> 4;
            LONG y = pd.pptfx[i].y >> 4;
            // The first point of a subpath goes out as an absolute move, so it has no offset to
            // test and only sets the reference for the points that follow.
            if (!(i == 0 && (pd.flags & PD_BEGINSUBPATH) != 0)) {
                LONG dx = x - px;
                LONG dy = y - py;
                if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767) {
                    return FALSE;
                }
            }
            px = x;
            py = y;
        }
        if ((pd.flags & PD_ENDSUBPATH) != 0) {
            px = 0;
            py = 0;
        }
    } while (bMore);
    return TRUE;
}

// ---- The path writer
// -----------------------------------------------------------------------------------------

namespace {

// A copy of one enumerated record. The points stay in fixed point, so the clip cache compares them
// with their fractions.
struct PathRecord {
    FLONG flags;
    std::vector<POINTFIX> points;
};

// The clip-path cache of XLSTATE: record count, an array of point-array copies, an array of byte sizes.
struct ClipPathCache {
    // These are references into the device's own state, so assigning through this struct changes
    // the cache itself.
    DWORD& count;
    VOID*& copies;
    VOID*& sizes;
};

ClipPathCache CacheOf(RDPDEV* pdev) {
    return {pdev->Xl.dwPathPoints, pdev->Xl.pPathBuffer1, pdev->Xl.pPathBuffer2};
}

// Compares the records with the cache and replaces it; TRUE when every record was unchanged.
BOOL UpdateClipPathCache(RDPDEV* pdev, const std::vector<PathRecord>& recs) {
    ClipPathCache c = CacheOf(pdev);
    // A different record count discards the whole cache. The new arrays are zeroed, so every copy
    // starts as null, compares as changed below and gets filled.
    if (c.count != recs.size()) {
        GrFreeClipPathCache(pdev);
        c.copies = std::calloc(recs.size(), sizeof(BYTE*));
        c.sizes = std::calloc(recs.size(), sizeof(DWORD));
        if (c.copies == nullptr || c.sizes == nullptr) {
            // Releases whichever of the two arrays was obtained. Returning FALSE makes the caller
            // send the clip path, so lack of memory costs only the saving.
            GrFreeClipPathCache(pdev);
            return FALSE;
        }
        c.count = static_cast<DWORD>(recs.size());
    }
    auto* copies = static_cast<BYTE**>(c.copies);
    auto* sizes = static_cast<DWORD*>(c.sizes);
    BOOL bSame = TRUE;
    for (size_t i = 0; i < recs.size(); ++i) {
        DWORD cb = static_cast<DWORD>(recs[i].points.size() * sizeof(POINTFIX));
        BOOL bEqual =
            copies[i] != nullptr && sizes[i] == cb && std::memcmp(copies[i], recs[i].points.data(), cb) == 0;
        if (!bEqual) {
            // The loop goes on after the first difference, because the later entries must be
            // refreshed too for the next comparison.
            bSame = FALSE;
            std::free(copies[i]);
            copies[i] = static_cast<BYTE*>(std::malloc(cb));
            // The size stays 0 and the copy null if the allocation fails; the record then counts
            // as changed next time and the path is sent again.
            sizes[i] = 0;
            if (copies[i] != nullptr) {
                std::memcpy(copies[i], recs[i].points.data(), cb);
                sizes[i] = cb;
            }
        }
    }
    return bSame;
}

// Packs offsets of point type 1 into the signed-byte pairs the writer embeds (two bytes a point), in place:
// each pair is written at or before the point it is read from.
VOID PackBytePoints(POINTS* pts, ULONG c) {
    // Call this only after the offsets were found to be type 1, since the casts keep just the low
    // byte of each coordinate. The offset (5,-1) becomes the bytes 05 FF.
    auto* out = reinterpret_cast<BYTE*>(pts);
    for (ULONG i = 0; i < c; ++i) {
        POINTS p = pts[i];
        out[2 * i] = static_cast<BYTE>(static_cast<signed char>(p.x));
        out[2 * i + 1] = static_cast<BYTE>(static_cast<signed char>(p.y));
    }
}

// Sends points as one run: absolute in watermark mode, else relative to the current point.
VOID SendRun(RDPDEV* pdev, POINTS* pts, ULONG c, BOOL bBezier, BOOL bAbsolute, POINTS ptCur) {
    // The writer takes at most 65,535 points per operator; a longer run goes in pieces (whole curves).
    const ULONG kMax = bBezier ? 65535 - 65535 % 3 : 65535;
    // A run of 70,000 line points goes out as 65,535 and then 4,465, so n always fits the WORD
    // passed to the writer.
    for (ULONG i = 0; i < c; i += kMax) {
        ULONG n = c - i < kMax ? c - i : kMax;
        // Saved before the conversion turns the array into offsets; the next piece is measured
        // from this absolute point.
        POINTS ptEnd = pts[i + n - 1];
        if (bAbsolute) {
            if (bBezier) {
                XlEmitBezierPath(pdev, static_cast<WORD>(n), pts + i);
            } else {
                XlEmitLinePath(pdev, static_cast<WORD>(n), pts + i);
            }
        } else if (bBezier) {
            // The type is chosen for each piece separately, so one distant point widens only its
            // own piece. Packing must follow the conversion, as it works on offsets.
            BYTE t = GrBezierToRelative(pts + i, ptCur, n);
            if (t == 1) {
                PackBytePoints(pts + i, n);
            }
            XlEmitBezierRelPath(pdev, static_cast<WORD>(n), pts + i, t);
        } else {
            BYTE t = GrLineToRelative(pts + i, ptCur, n);
            if (t == 1) {
                PackBytePoints(pts + i, n);
            }
            XlEmitLineRelPath(pdev, static_cast<WORD>(n), pts + i, t);
        }
        ptCur = ptEnd;
    }
}

} // namespace

VOID GrFreeClipPathCache(RDPDEV* pdev) {
    ClipPathCache c = CacheOf(pdev);
    auto* copies = static_cast<BYTE**>(c.copies);
    // The null test covers a cache whose pointer array could not be allocated. The copies have to
    // go before the array that holds their addresses, and the reset afterwards makes a second call
    // harmless.
    for (DWORD i = 0; copies != nullptr && i < c.count; ++i) {
        std::free(copies[i]);
    }
    std::free(c.copies);
    std::free(c.sizes);
    c.copies = nullptr;
    c.sizes = nullptr;
    c.count = 0;
}

// Collects all records first, because the clip cache needs the complete path before anything is
// written, and then emits them in order. For a clip, an unchanged path writes nothing at all. The
// result is 1 on every path that returns.
LONG GrSendPath(RDPDEV* pdev, PATHOBJ* ppo, BOOL bClip) {
    std::vector<PathRecord> recs;
    PATHOBJ_vEnumStart(ppo);
    BOOL bMore;
    do {
        PATHDATA pd{};
        bMore = PATHOBJ_bEnum(ppo, &pd);
        // Records without points are left out, so each stored record has a first and a last point
        // to index below.
        if (pd.count != 0 && pd.pptfx != nullptr) {
            recs.push_back({pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
        }
    } while (bMore);
    if (recs.empty()) {
        return 1;
    }
    if (bClip) {
        if (UpdateClipPathCache(pdev, recs)) {
            return 1;
        }
        // The page clip is set before the new path is started; the path built by the loop becomes
        // the clip only at the end.
        XlSetPageClip(pdev);
        XlUpdateClipMode(pdev, 1);
        XlWriteNewPath(pdev);
    }
    BOOL bAbsolute = pdev->Xl.bWatermarkDrawing != 0;
    POINTS ptCur{0, 0};
    std::vector<POINTS> pts;
    for (const PathRecord& r : recs) {
        ULONG c = static_cast<ULONG>(r.points.size());
        try {
            pts.resize(c);
        } catch (const std::bad_alloc&) {
            continue;
        }
        if (bAbsolute) {
            GrFixToShortClamped(r.points.data(), pts.data(), c);
        } else {
            GrFixToShort(r.points.data(), pts.data(), c);
        }
        BOOL bBezier = (r.flags & PD_BEZIERS) != 0;
        BOOL bSent = FALSE;
        // The first point becomes the move and the current point, and the remaining points form
        // the run. A record holding a single point produces just the move.
        if ((r.flags & PD_BEGINSUBPATH) != 0) {
            XlEmitMoveTo(pdev, 1, pts.data());
            ptCur = pts[0];
            if (c > 1) {
                SendRun(pdev, pts.data() + 1, c - 1, bBezier, bAbsolute, ptCur);
            }
            bSent = TRUE;
        } else if (r.flags == 0 || r.flags == PD_BEZIERS) {
            SendRun(pdev, pts.data(), c, bBezier, bAbsolute, ptCur);
            bSent = TRUE;
        }
        if ((r.flags & PD_ENDSUBPATH) != 0) {
            // Reached by a closing record that neither began the subpath nor was a plain middle
            // one, so its points have not gone out yet; bSent keeps the others from being sent
            // twice.
            if (!bSent) {
                SendRun(pdev, pts.data(), c, bBezier, bAbsolute, ptCur);
            }
            if ((r.flags & PD_CLOSEFIGURE) != 0) {
                XlWriteCloseSubPath(pdev);
            }
        }
        // The converted array was rewritten as offsets; the current point is the record's last point.
        POINTS last;
        if (bAbsolute) {
            GrFixToShortClamped(&r.points[c - 1], &last, 1);
        } else {
            GrFixToShort(&r.points[c - 1], &last, 1);
        }
        ptCur = last;
    }
    if (bClip) {
        XlSetClipPath(pdev, 0); // interior
    }
    return 1;
}

// ---- Sine and cosine by tenths of a degree
// -------------------------------------------------------------------

namespace {

// Sine and cosine in thousandths, truncated towards zero; entry 300 of the sine (30 degrees) is
// 499, because the shortened pi puts the product just under 500. The 3601 entries let 3600 be used
// as an index directly.
struct TrigTables {
    LONG sine[3601];
    LONG cosine[3601];
    TrigTables() {
        for (int i = 0; i <= 3600; ++i) {
            double a = i * 3.141592 / 1800.0;
            sine[i] = static_cast<SHORT>(std::trunc(std::sin(a) * 1000.0));
            cosine[i] = static_cast<SHORT>(std::trunc(std::cos(a) * 1000.0));
        }
        // Truncation would leave -999 in these entries around the minimum, so they are set to the
        // full -1000.
        sine[2699] = sine[2700] = sine[2701] = -1000;
        cosine[1799] = cosine[1800] = -1000;
    }
};

const TrigTables& Trig() {
    // Built on the first call and shared afterwards; the language guarantees a single
    // initialisation even with several threads.
    static const TrigTables t;
    return t;
}

WORD Reduce(WORD a) {
    // 3600 is kept because the tables have an entry for it; 3601 becomes 1 and 7200 becomes 0.
    return a > 3600 ? static_cast<WORD>(a % 3600) : a;
}

} // namespace

SHORT GrSinTenths(WORD wAngle) {
    return static_cast<SHORT>(Trig().sine[Reduce(wAngle)]);
}

SHORT GrCosTenths(WORD wAngle) {
    return static_cast<SHORT>(Trig().cosine[Reduce(wAngle)]);
}
