// Font objects and the text metric and glyph functions: CreateFont, GetTextMetrics, ABC widths,
// GetGlyphOutline, GetGlyphIndices, GetFontData, GetOutlineTextMetrics, kerning and enumeration.
#include <winplat/fonts.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <cmath>
#include <cstring>
#include <mutex>

using namespace winplat;
using namespace winplat::gdi;
using namespace winplat::fonts;

namespace {

// Device lengths back to logical units of the DC.
LONG LogX(const Dc& dc, LONG v) {
    // The quotient keeps its fraction until the end and is rounded half away from zero: -3 with a
    // window of 1 and a viewport of 2 is -1.5 and gives -2. The sign comes from v alone, so a
    // mirrored axis does not turn a positive length negative.
    double r = double(v) * dc.s.windowExt.cx / dc.s.viewportExt.cx;
    return static_cast<LONG>(std::floor(std::fabs(r) + 0.5)) * (v < 0 ? -1 : 1);
}
LONG LogY(const Dc& dc, LONG v) {
    double r = double(v) * dc.s.windowExt.cy / dc.s.viewportExt.cy;
    return static_cast<LONG>(std::floor(std::fabs(r) + 0.5)) * (v < 0 ? -1 : 1);
}

// The DC is handed out before its font is looked up, so a caller that gets a font also has a
// non-null DC. For a font that cannot be had the last error is set here, which is why callers set
// an error of their own only when the font is there.
std::shared_ptr<RealizedFont> FontFor(HDC hdc, std::shared_ptr<Dc>* dcOut = nullptr) {
    auto dc = DcOf(hdc);
    if (!dc)
        return nullptr;
    if (dcOut)
        *dcOut = dc;
    auto font = FontOfDc(*dc);
    if (!font)
        SetLastError(ERROR_GEN_FAILURE);
    return font;
}

// The metrics of one glyph: an empty glyph has a 1 × 1 black box at the origin.
GlyphImage Metrics(const GlyphRef& g) {
    GlyphImage img;
    if (g.font)
        g.font->GlyphMetrics(g.index, img, true);
    if (img.width == 0 || img.height == 0) {
        // Only the box and its origin are replaced; the advance stays as the font gave it. A space
        // that advances 5 therefore gets ABC widths of 0, 1 and 4, which still add up to 5.
        img.width = img.height = 1;
        img.left = 0;
        img.top = 0;
    }
    return img;
}

// Turns 26.6 fixed point into the 16.16 of FIXED by multiplying with 2^10. For example 96 (1.5)
// becomes 0x18000, so value 1 and fract 0x8000. Negative numbers keep a positive fraction: -32
// (-0.5) gives value -1 and fract 0x8000.
FIXED ToFixed(int64_t v26_6) {
    LONG f = static_cast<LONG>(v26_6 * 1024);
    FIXED r;
    r.fract = static_cast<WORD>(f & 0xFFFF);
    r.value = static_cast<short>(f >> 16);
    return r;
}

// Appends the raw bytes with no padding between records, so the result has exactly the layout a
// caller of GetGlyphOutlineW walks through.
void Put(std::vector<BYTE>& buf, const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    buf.insert(buf.end(), b, b + n);
}

POINTFX Pfx(const std::array<int64_t, 2>& p) {
    return POINTFX{ToFixed(p[0]), ToFixed(p[1])};
}

// TrueType contours as the polygon headers and curve records of GGO_NATIVE (quadratic) or GGO_BEZIER.
std::vector<BYTE> NativeOutline(const std::vector<Contour>& contours, bool bezier) {
    std::vector<BYTE> out;
    for (const Contour& c : contours) {
        size_t n = c.points.size();
        // A single point encloses nothing, and the midpoint computed below reads the second point.
        if (n < 2)
            continue;
        // Start at an on-curve point; a contour of off-curve points only starts between the first two.
        std::vector<std::array<int64_t, 2>> pts = c.points;
        std::vector<bool> on = c.onCurve;
        size_t s = 0;
        // Afterwards s is the first on-curve point, or n when the contour has none.
        while (s < n && !on[s])
            ++s;
        if (s == n) {
            pts.insert(pts.begin(), {(pts[0][0] + pts[1][0]) / 2, (pts[0][1] + pts[1][1]) / 2});
            on.insert(on.begin(), true);
            n = pts.size();
            s = 0;
        }
        // The place is kept as an index, not a pointer, because out grows and may move before the
        // size is filled in.
        size_t headerAt = out.size();
        // The size field stays 0 until the records of the contour are written, as their length is
        // not known yet.
        TTPOLYGONHEADER h{0, TT_POLYGON_TYPE, Pfx(pts[s])};
        Put(out, &h, sizeof h);
        std::vector<std::array<int64_t, 2>> run;
        WORD runType = 0;
        // Writes the pending points as one curve record: type, count, then the points. With
        // nothing pending it writes nothing, so a change of runType at the start of a contour
        // leaves no empty record behind.
        auto flush = [&] {
            if (run.empty())
                return;
            WORD hdr[2] = {runType, static_cast<WORD>(run.size())};
            Put(out, hdr, sizeof hdr);
            for (auto& p : run) {
                POINTFX f = Pfx(p);
                Put(out, &f, sizeof f);
            }
            run.clear();
        };
        // The on-curve point where the outline stands now. Lines and splines both move it on,
        // because a cubic needs its start point and the records do not repeat it.
        std::array<int64_t, 2> last = pts[s];
        std::vector<std::array<int64_t, 2>> offs;
        // Ends the spline formed by the collected off-curve points at the given on-curve point.
        // Quadratic points are copied as they are; for GGO_BEZIER each quadratic arc is rewritten
        // as a cubic one.
        auto endSpline = [&](const std::array<int64_t, 2>& end) {
            if (!bezier) {
                if (runType != TT_PRIM_QSPLINE)
                    flush();
                runType = TT_PRIM_QSPLINE;
                // Consecutive splines of one record share implied on-curve points only between
                // off-curve points, so each spline ends its own record at its on-curve point.
                run.insert(run.end(), offs.begin(), offs.end());
                run.push_back(end);
                flush();
            } else {
                if (runType != TT_PRIM_CSPLINE)
                    flush();
                // Cubic records spell out every point, so splines that follow each other can share
                // one record. It is written when a line comes next or the contour ends.
                runType = TT_PRIM_CSPLINE;
                std::array<int64_t, 2> p0 = last;
                // Between two off-curve points TrueType implies an on-curve point halfway, which
                // ends one arc and starts the next. The last arc ends at the real on-curve point.
                for (size_t k = 0; k < offs.size(); ++k) {
                    std::array<int64_t, 2> ctrl = offs[k];
                    std::array<int64_t, 2> p1 =
                        k + 1 < offs.size() ? std::array<int64_t, 2>{(offs[k][0] + offs[k + 1][0]) / 2,
                                                                     (offs[k][1] + offs[k + 1][1]) / 2}
                                            : end;
                    // Raises the quadratic arc to a cubic: each control point lies two thirds of
                    // the way from an end point to the quadratic control. On one axis, with ends 0
                    // and 192 and control 96, the controls are 64 and 128. Three points are added
                    // per arc, so the count of the record stays a multiple of three.
                    run.push_back({p0[0] + (2 * (ctrl[0] - p0[0])) / 3, p0[1] + (2 * (ctrl[1] - p0[1])) / 3});
                    run.push_back({p1[0] + (2 * (ctrl[0] - p1[0])) / 3, p1[1] + (2 * (ctrl[1] - p1[1])) / 3});
                    run.push_back(p1);
                    p0 = p1;
                }
            }
            offs.clear();
            last = end;
        };
        // k runs up to n so that the walk comes back to the start point, which is on the curve and
        // so ends a spline still open there. A straight way back is not written, since these
        // polygons close by themselves: a triangle is a header with its first corner and one line
        // record of two points.
        for (size_t k = 1; k <= n; ++k) {
            size_t i = (s + k) % n;
            if (!on[i]) {
                offs.push_back(pts[i]);
                continue;
            }
            if (!offs.empty()) {
                endSpline(pts[i]);
            } else if (k < n) {
                if (runType != TT_PRIM_LINE)
                    flush();
                runType = TT_PRIM_LINE;
                run.push_back(pts[i]);
                last = pts[i];
            }
        }
        // The last record must be out before the size is taken.
        flush();
        // The size covers the header and its records, which lets a reader step to the next
        // contour. The triangle above takes 16 + 4 + 2 × 8 = 36 bytes.
        DWORD cb = static_cast<DWORD>(out.size() - headerAt);
        std::memcpy(out.data() + headerAt, &cb, 4);
    }
    return out;
}

LOGFONTW StyledLogFont(const FaceInfo& face, bool bold, bool italic) {
    LOGFONTW lf{};
    // A negative height asks for the em size, not the cell height. MakeEnumItem divides by the
    // same 12 to get back to design units, so the two must change together.
    lf.lfHeight = -12;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = face.charset;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = face.pitchAndFamily;
    // Stops one short of the array; the zero-initialised record supplies the terminator.
    for (size_t i = 0; i < face.name.size() && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face.name[i];
    return lf;
}

// What one call of the enumeration callback is shown. Enumerate keeps it in a local of its loop,
// so the pointers the callback gets hold only until it returns.
struct EnumItem {
    ENUMLOGFONTEXW elf{};
    NEWTEXTMETRICEXW ntm{};
};

// Realizes the face in one style at an em of 12 pixels and describes it by the metrics measured
// there. False means that the style could not be realized and item is not filled.
bool MakeEnumItem(const FaceInfo& face, bool bold, bool italic, EnumItem& item) {
    LOGFONTW lf = StyledLogFont(face, bold, italic);
    auto font = Realize(lf);
    if (!font)
        return false;
    const TEXTMETRICW& tm = font->Metrics();
    item.elf.elfLogFont = lf;
    // The requested em height is replaced by the measured cell height, which is positive, and the
    // width by the average character width.
    item.elf.elfLogFont.lfHeight = tm.tmHeight;
    item.elf.elfLogFont.lfWidth = tm.tmAveCharWidth;
    OUTLINETEXTMETRICW otm{};
    std::u16string family, faceName, style, full;
    font->FillOutlineMetrics(otm, family, faceName, style, full);
    CopyOut(full, item.elf.elfFullName, LF_FULLFACESIZE);
    CopyOut(style, item.elf.elfStyle, LF_FACESIZE);
    CopyOut(face.charset == SHIFTJIS_CHARSET ? u"Japanese" : u"Western", item.elf.elfScript, LF_FACESIZE);
    NEWTEXTMETRICW& n = item.ntm.ntmTm;
    // NEWTEXTMETRICW begins with the same fields as TEXTMETRICW. The copy has to come before the
    // lines below, which fill the fields that follow.
    std::memcpy(&n, &tm, sizeof(TEXTMETRICW));
    // Bold italic sets both flags; the regular flag is for a face that is neither.
    n.ntmFlags = (bold ? NTM_BOLD : 0) | (italic ? NTM_ITALIC : 0) | (!bold && !italic ? NTM_REGULAR : 0);
    n.ntmSizeEM = otm.otmEMSquare;
    // Scales from pixels at an em of 12 to design units: a height of 14 with an em square of 2048
    // gives 14 × 2048 / 12, rounded to 2389.
    n.ntmCellHeight = static_cast<UINT>(std::lround(double(tm.tmHeight) * otm.otmEMSquare / 12));
    n.ntmAvgWidth = static_cast<UINT>(std::lround(double(tm.tmAveCharWidth) * otm.otmEMSquare / 12));
    item.ntm.ntmFontSig.fsCsb[0] = face.charset == SHIFTJIS_CHARSET ? 0x00020001u : 0x00000001u;
    return true;
}

// Calls proc for the matching faces. An empty name lists each family with one item, while a name
// lists the styles of that family; DEFAULT_CHARSET lets every character set through. The result is
// that of the last call, 0 if the callback stopped the listing, or 1 if nothing matched.
int Enumerate(const std::u16string& faceName, BYTE charset, FONTENUMPROCW proc, LPARAM lParam,
              bool oneStyle) {
    int result = 1;
    // The faces added for this process come first (as they are found first), each family once; an installed
    // face of an added family's name is not listed again.
    std::vector<FaceInfo> faces;
    auto listed = [&](const std::u16string& name) {
        for (const FaceInfo& f : faces)
            if (EqualsNoCase(f.name, name))
                return true;
        return false;
    };
    for (const FaceInfo& face : EnumerablePrivateFaces())
        if (!listed(face.name))
            faces.push_back(face);
    // Fixes the number of added faces before the installed ones are appended to the same vector.
    // Installed faces are compared with the added ones only, not with each other.
    const size_t added = faces.size();
    for (const FaceInfo& face : Faces()) {
        bool shadowed = false;
        for (size_t k = 0; k < added && !shadowed; ++k)
            shadowed = EqualsNoCase(faces[k].name, face.name);
        if (!shadowed)
            faces.push_back(face);
    }
    for (const FaceInfo& face : faces) {
        // Checked after the shadowing above, so an added face that is skipped here has already
        // hidden the installed faces of its name.
        if (!face.enumerated)
            continue;
        if (!faceName.empty() && face.name != faceName)
            continue;
        if (charset != DEFAULT_CHARSET && charset != face.charset)
            continue;
        // Shift-JIS faces get the regular style only, and so does a listing of all families.
        bool styles = face.charset != SHIFTJIS_CHARSET && !faceName.empty() && !oneStyle;
        // The style number is two bits, bold in bit 0 and italic in bit 1: 0 is regular, 1 bold, 2
        // italic and 3 both.
        for (int style = 0; style < (styles ? 4 : 1); ++style) {
            EnumItem item;
            // A style that cannot be realized ends the listing of this face, and the next face
            // goes on.
            if (!MakeEnumItem(face, style & 1, style & 2, item))
                break;
            // The log font and the metrics are the first members of their larger structures, so a
            // callback can cast the pointers back to ENUMLOGFONTEXW and NEWTEXTMETRICEXW.
            result = proc(&item.elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&item.ntm),
                          TRUETYPE_FONTTYPE, lParam);
            if (result == 0)
                return 0;
        }
    }
    return result;
}

} // namespace

namespace {
// The mutex is allocated once and not destroyed, so it can still be used while other static
// objects are torn down at exit. The same holds for the other locks and hooks kept this way.
std::mutex& CharWidthsHookLock() {
    static auto* m = new std::mutex();
    return *m;
}
CharWidthsHook& TheCharWidthsHook() {
    static auto* h = new CharWidthsHook();
    return *h;
}
} // namespace

// Replaces the hook that can make GetCharABCWidthsW fail; an empty one switches this off. A call
// that has already taken its copy may still run the old hook after this returns.
void winplat::fonts::SetCharABCWidthsHook(CharWidthsHook hook) {
    std::lock_guard lock(CharWidthsHookLock());
    TheCharWidthsHook() = std::move(hook);
}

namespace {
std::mutex& CreateFontHookLock() {
    static auto* m = new std::mutex();
    return *m;
}
CreateFontHook& TheCreateFontHook() {
    static auto* h = new CreateFontHook();
    return *h;
}
} // namespace

// Replaces the hook told of each new font. As with the widths hook, callers work on a copy, so the
// old one may still be running when this returns.
void winplat::fonts::SetCreateFontHook(CreateFontHook hook) {
    std::lock_guard lock(CreateFontHookLock());
    TheCreateFontHook() = std::move(hook);
}

extern "C" {

// Stores a copy of the description and returns its handle. No face is chosen here; that happens
// when a DC's font is realized.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->lf = *lplf;
    // The caller's name may fill the whole array, so the last unit is forced to zero.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    HFONT hFont = static_cast<HFONT>(Insert(f));
    CreateFontHook hook;
    {
        // The lock covers the copy alone. The hook runs after it is released and may create fonts
        // or replace the hook without a deadlock.
        std::lock_guard lock(CreateFontHookLock());
        hook = TheCreateFontHook();
    }
    // Runs once the handle exists, and not at all if there is none. The local pointer f keeps the
    // description alive during the call, even if the hook deletes the font.
    if (hook && hFont)
        hook(f->lf);
    return hFont;
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                         LPCWSTR pszFaceName) {
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = static_cast<BYTE>(bItalic);
    lf.lfUnderline = static_cast<BYTE>(bUnderline);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    // Without a name the face name stays empty, as the record was zeroed.
    if (pszFaceName)
        CopyOut(View(pszFaceName), lf.lfFaceName, LF_FACESIZE);
    return CreateFontIndirectW(&lf);
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    std::shared_ptr<Dc> dc;
    auto font = FontFor(hdc, &dc);
    if (!font || !lptm)
        return FALSE;
    // Works on a copy, so the scaling leaves the font's own metrics alone. Heights go through LogY
    // and widths through LogX; fields not named below are passed on as the font gives them.
    TEXTMETRICW tm = font->Metrics();
    tm.tmHeight = LogY(*dc, tm.tmHeight);
    tm.tmAscent = LogY(*dc, tm.tmAscent);
    tm.tmDescent = LogY(*dc, tm.tmDescent);
    tm.tmInternalLeading = LogY(*dc, tm.tmInternalLeading);
    tm.tmExternalLeading = LogY(*dc, tm.tmExternalLeading);
    tm.tmAveCharWidth = LogX(*dc, tm.tmAveCharWidth);
    tm.tmMaxCharWidth = LogX(*dc, tm.tmMaxCharWidth);
    *lptm = tm;
    return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
    auto font = FontFor(hdc);
    if (!font)
        return 0;
    const std::u16string& name = font->Face().name;
    // Without a buffer the answer is the room needed, terminator included: 6 for a name of five
    // letters.
    if (!lpName)
        return static_cast<int>(name.size() + 1);
    // Must come before the cast to size_t, which would turn a negative count into a huge one.
    if (c <= 0)
        return 0;
    return static_cast<int>(CopyOut(name, lpName, static_cast<size_t>(c)));
}

BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
    std::shared_ptr<Dc> dc;
    auto font = FontFor(hdc, &dc);
    if (!font || !lpABC || wLast < wFirst) {
        // When there is no font, FontFor has dealt with the error already.
        if (font)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CharWidthsHook hook;
    {
        std::lock_guard lock(CharWidthsHookLock());
        hook = TheCharWidthsHook();
    }
    // A hook that returns true makes the call fail before anything is written to lpABC.
    if (hook && hook(hdc, wFirst, wLast)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    for (UINT c = wFirst; c <= wLast; ++c) {
        GlyphImage g = Metrics(ResolveGlyph(*font, c));
        ABC& abc = lpABC[c - wFirst];
        // With left 1, width 6 and advance 8 the three widths are 1, 6 and 1. Each is rounded by
        // itself, so under scaling the sum can differ from the scaled advance: at half size they
        // become 1, 3 and 1, not 4 in total.
        abc.abcA = LogX(*dc, g.left);
        abc.abcB = static_cast<UINT>(LogX(*dc, g.width));
        abc.abcC = LogX(*dc, g.advanceX - g.left - g.width);
    }
    return TRUE;
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    std::shared_ptr<Dc> dc;
    auto font = FontFor(hdc, &dc);
    if (!font || !lpBuffer || iLast < iFirst) {
        if (font)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (UINT c = iFirst; c <= iLast; ++c) {
        GlyphRef g = ResolveGlyph(*font, c);
        GlyphImage img;
        // The glyph is measured in the font ResolveGlyph named, which need not be that of the DC.
        // The advance along the baseline is used, where the ABC widths use its horizontal part.
        g.font->GlyphMetrics(g.index, img, false);
        lpBuffer[c - iFirst] = LogX(*dc, img.advance);
    }
    return TRUE;
}

BOOL WINAPI GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    return GetCharWidth32W(hdc, iFirst, iLast, lpBuffer);
}

DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR lpstr, int c, LPWORD pgi, DWORD fl) {
    auto font = FontFor(hdc);
    if (!font)
        return GDI_ERROR;
    if (!lpstr || !pgi || c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    for (int i = 0; i < c; ++i) {
        // Each UTF-16 unit is looked up by itself and in the DC's own font, without ResolveGlyph.
        // The indices therefore fit GGO_GLYPH_INDEX and ETO_GLYPH_INDEX, which read them in that
        // font too.
        UINT index = font->GlyphIndex(lpstr[i]);
        // Index 0 is the glyph for missing characters. The flag turns it into 0xFFFF so that the
        // caller can tell.
        pgi[i] = index ? static_cast<WORD>(index) : ((fl & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : 0);
    }
    return static_cast<DWORD>(c);
}

DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer,
                              LPVOID pvBuffer, const MAT2* lpmat2) {
    auto font = FontFor(hdc);
    if (!font)
        return GDI_ERROR;
    if (!lpmat2 || !lpgm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    // The two modifiers are taken off so that the switch below sees the bare format. GGO_UNHINTED
    // is accepted without effect.
    UINT format = fuFormat & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
    // A glyph index is taken as it stands in the DC's font, while a character may be resolved to
    // another one. The raw pointer stays valid because font is held until the return.
    GlyphRef g = (fuFormat & GGO_GLYPH_INDEX) ? GlyphRef{font.get(), uChar} : ResolveGlyph(*font, uChar);
    // FIXED to 16.16 in one integer, where the fraction is always added: value -1 with fract
    // 0x8000 is -65536 + 32768, that is -0.5.
    auto fx = [](const FIXED& f) {
        return static_cast<int64_t>(static_cast<LONG>(f.value) * 65536 + f.fract);
    };
    int64_t m[4] = {fx(lpmat2->eM11), fx(lpmat2->eM21), fx(lpmat2->eM12), fx(lpmat2->eM22)};
    // For the identity matrix the font is given a null pointer in place of the array.
    bool identity = m[0] == 0x10000 && m[1] == 0 && m[2] == 0 && m[3] == 0x10000;
    GlyphImage img;
    // Only the bitmap needs the glyph's pixels.
    const bool ok = format == GGO_BITMAP ? g.font->Glyph(g.index, img, identity ? nullptr : m)
                                         : g.font->GlyphMetrics(g.index, img, true, identity ? nullptr : m);
    if (!ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    bool empty = img.width == 0 || img.height == 0;
    // The metrics are filled in before the buffer is looked at, so a call that only asks for the
    // size gets them too. They stay in device units, unlike the results of the width functions.
    lpgm->gmBlackBoxX = empty ? 1 : static_cast<UINT>(img.width);
    lpgm->gmBlackBoxY = empty ? 1 : static_cast<UINT>(img.height);
    lpgm->gmptGlyphOrigin = POINT{empty ? 0 : img.left, empty ? 0 : img.top};
    lpgm->gmCellIncX = static_cast<short>(img.advanceX);
    // Advances count downwards as device rows do, while the cell increment counts upwards.
    lpgm->gmCellIncY = static_cast<short>(-img.advanceY);
    switch (format) {
    case GGO_METRICS:
        return 0;
    case GGO_BITMAP: {
        // One bit per pixel, rows padded to 32 bits, top row first.
        DWORD stride = ((static_cast<DWORD>(img.width) + 31) / 32) * 4;
        // A width of 33 needs two 32-bit words per row, so 8 bytes; 10 such rows take 80. An empty
        // glyph needs none, although its box is reported as 1 × 1.
        DWORD size = empty ? 0 : stride * static_cast<DWORD>(img.height);
        if (!pvBuffer || cjBuffer == 0)
            return size;
        if (cjBuffer < size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return GDI_ERROR;
        }
        BYTE* out = static_cast<BYTE*>(pvBuffer);
        // The loop below only sets bits, so the buffer and its row padding must be cleared first.
        std::memset(out, 0, size);
        // The leftmost pixel is the highest bit of its byte: x = 10 goes to byte 1 with the mask
        // 0x20.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.bits[static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                             static_cast<size_t>(x)])
                    out[static_cast<size_t>(y) * stride + static_cast<size_t>(x >> 3)] |=
                        static_cast<BYTE>(0x80 >> (x & 7));
        return size;
    }
    case GGO_NATIVE:
    case GGO_BEZIER: {
        std::vector<Contour> contours;
        if (!g.font->Outline(g.index, identity ? nullptr : m, contours, nullptr)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return GDI_ERROR;
        }
        std::vector<BYTE> data = NativeOutline(contours, format == GGO_BEZIER);
        DWORD size = static_cast<DWORD>(data.size());
        if (!pvBuffer || cjBuffer == 0)
            return size;
        if (cjBuffer < size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return GDI_ERROR;
        }
        // A glyph without contours gives an empty vector, whose data pointer may be null.
        if (size)
            std::memcpy(pvBuffer, data.data(), size);
        return size;
    }
    default:
        // Grey-level bitmaps are not offered: the layer renders text in black and white only.
        SetLastError(ERROR_NOT_SUPPORTED);
        return GDI_ERROR;
    }
}

DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer) {
    auto font = FontFor(hdc);
    if (!font)
        return GDI_ERROR;
    return font->FontData(dwTable, dwOffset, pvBuffer, cjBuffer);
}

UINT WINAPI GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICW potm) {
    std::shared_ptr<Dc> dc;
    auto font = FontFor(hdc, &dc);
    if (!font)
        return 0;
    OUTLINETEXTMETRICW otm{};
    std::u16string family, face, style, full;
    font->FillOutlineMetrics(otm, family, face, style, full);
    // The strings follow the record; the four pointers hold their offsets from its start.
    std::vector<BYTE> buf(sizeof otm);
    // Appends a string with its terminator, which comes from the zero fill of resize, and returns
    // its offset dressed up as a pointer. A name of three letters takes 8 bytes, so the next
    // string starts 8 further on.
    auto addString = [&](const std::u16string& s) {
        size_t at = buf.size();
        buf.resize(at + (s.size() + 1) * 2, 0);
        std::memcpy(buf.data() + at, s.data(), s.size() * 2);
        return reinterpret_cast<PSTR>(at);
    };
    otm.otmpFamilyName = addString(family);
    otm.otmpFaceName = addString(face);
    otm.otmpStyleName = addString(style);
    otm.otmpFullName = addString(full);
    otm.otmSize = static_cast<UINT>(buf.size());
    // The record goes in last, since only now are its offsets and total size known.
    std::memcpy(buf.data(), &otm, sizeof otm);
    if (!potm)
        return otm.otmSize;
    // A short buffer gets the first part only, while otmSize still tells the full size. Offsets in
    // the record may then point past what was copied.
    UINT n = std::min<UINT>(cjCopy, otm.otmSize);
    std::memcpy(potm, buf.data(), n);
    return n;
}

DWORD WINAPI GetKerningPairsW(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair) {
    auto font = FontFor(hdc);
    if (!font)
        return 0;
    // The faces of this layer kern through OpenType layout tables only; GDI's kerning pairs come from
    // the old 'kern' table, which they do not have.
    if (font->FontData(0x6E72656B /* 'kern' */, 0, nullptr, 0) == GDI_ERROR)
        return 0;
    (void)nPairs;
    (void)lpKernPair;
    return 0;
}

int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
    // The DC is only checked for being valid; the listing itself does not depend on it.
    if (!DcOf(hdc) || !lpLogfont || !lpProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string face(lpLogfont->lfFaceName, std::char_traits<char16_t>::length(lpLogfont->lfFaceName));
    return Enumerate(face, lpLogfont->lfCharSet, lpProc, lParam, false);
}

int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
    if (!DcOf(hdc) || !lpProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // This call has no character set to filter by, so DEFAULT_CHARSET lets every face through.
    return Enumerate(std::u16string(View(lpLogfont)), DEFAULT_CHARSET, lpProc, lParam, false);
}

int WINAPI EnumFontsW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
    return EnumFontFamiliesW(hdc, lpLogfont, lpProc, lParam);
}

// Fonts of a file for this process only: FR_PRIVATE is required (fonts for every process need the font
// folder of the system, which the layer does not keep). The number of fonts added, 0 on failure.
int WINAPI AddFontResourceExW(LPCWSTR name, DWORD fl, PVOID res) {
    // Beside the required FR_PRIVATE only FR_NOT_ENUM may be set; any other bit is refused.
    if (name == nullptr || res != nullptr || (fl & FR_PRIVATE) == 0 ||
        (fl & ~(FR_PRIVATE | FR_NOT_ENUM)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto host =
        HostPath(FullWindowsPath(std::u16string_view(name, std::char_traits<char16_t>::length(name))));
    if (!host) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    int added = AddPrivateFonts(*host, (fl & FR_NOT_ENUM) == 0);
    // A file that exists but yields no font reports the same error as a missing one.
    if (added == 0)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return added;
}

BOOL WINAPI RemoveFontResourceExW(LPCWSTR name, DWORD fl, PVOID pdv) {
    if (name == nullptr || pdv != nullptr || (fl & FR_PRIVATE) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The path is worked out just as in AddFontResourceExW, so the same name leads to the same
    // host file. Flags beyond FR_PRIVATE play no part in finding it.
    auto host =
        HostPath(FullWindowsPath(std::u16string_view(name, std::char_traits<char16_t>::length(name))));
    if (!host || !RemovePrivateFonts(*host)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
