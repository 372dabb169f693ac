// The resource functions: finding and loading raw resources, strings, bitmaps, icons, cursors and images.
#include <winplat/codepage.hpp>
#include <winplat/gdi.hpp>
#include <winplat/machine.hpp>
#include <winplat/modules.hpp>
#include <winplat/resources.hpp>
#include <winplat/text.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

using namespace winplat;
using namespace winplat::gdi;

namespace winplat::gdi {
// Finds resources in modules or files and turns their bytes into strings, bitmaps, icons and
// cursors. LoadImageW, LoadIconW and LoadCursorW send a null module to the system objects, except
// where a file is to be loaded. Otherwise an icon or cursor goes from its directory through
// BestImage, which picks an entry, to IconFromImage, which decodes it, and Insert then makes the
// handle. Raw access copies nothing: an HRSRC is a pointer to a ResourceEntry and the loaded
// HGLOBAL points at its bytes, so both depend on that entry staying alive.
HICON SystemIcon(WORD id);
HCURSOR SystemCursor(WORD id);
} // namespace winplat::gdi

namespace {

// Puts the value together byte by byte, low byte first, so the pointer needs no alignment. The
// caller must have checked that two bytes are there.
WORD Word(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Dword(const BYTE* p) {
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
}

// Takes the name before the type, while FindModuleResource wants the type first. The neutral
// language leaves the choice of language to that function.
const ResourceEntry* Find(HMODULE module, LPCWSTR name, LPCWSTR type) {
    return FindModuleResource(module, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

// The icon image of an RT_ICON or RT_CURSOR resource: a DIB of twice the height (colour, then AND mask).
std::shared_ptr<Icon> IconFromImage(const BYTE* data, size_t size, bool isIcon) {
    POINT hot{0, 0};
    if (!isIcon) {
        if (size < 4)
            return nullptr;
        // A cursor image starts with two words, the hot spot x and y. They are skipped so that the
        // rest has the same layout as an icon.
        hot = POINT{Word(data), Word(data + 2)};
        data += 4;
        size -= 4;
    }
    if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0)
        return nullptr; // compressed icon images are not read by this layer
    DibFormat f;
    // The height counts colour image and mask together, so anything below 2 leaves no row for one
    // of them.
    if (!ParseDib(data, size, DIB_RGB_COLORS, nullptr, f) || f.height < 2)
        return nullptr;
    // The header states double the real height: a 32 by 32 icon is stored as 32 by 64.
    int h = f.height / 2, w = f.width;
    size_t colorBytes = f.stride * static_cast<size_t>(h);
    // Mask rows are one bit per pixel, padded to 4 bytes: 48 pixels give (48 + 31) / 32 = 2 units,
    // or 8 bytes.
    size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    // Header, colour rows and mask rows must all fit before any bitmap is built, since the mask is
    // read right after the colour rows.
    if (f.headerBytes + colorBytes + maskStride * static_cast<size_t>(h) > size)
        return nullptr;
    const BYTE* bits = data + f.headerBytes;
    auto icon = std::make_shared<Icon>();
    icon->isIcon = isIcon;
    icon->width = w;
    icon->height = h;
    icon->hotspot = isIcon ? POINT{w / 2, h / 2} : hot;
    // The mask has no header of its own, so its format is filled in here from the icon's size.
    DibFormat maskFormat;
    maskFormat.width = w;
    maskFormat.height = h;
    maskFormat.bpp = 1;
    maskFormat.stride = maskStride;
    maskFormat.colors = DefaultColorTable(1);
    if (f.bpp == 1) {
        // Monochrome: one bitmap of twice the height, the AND mask above the XOR image.
        auto xorImage = BitmapFromDib(maskFormat, bits, colorBytes);
        auto andMask = BitmapFromDib(maskFormat, bits + colorBytes, maskStride * static_cast<size_t>(h));
        auto both = MakeBitmap(w, 2 * h, 1, true);
        if (!xorImage || !andMask || !both)
            return nullptr;
        for (int y = 0; y < h; ++y) {
            // The stored order is swapped: the XOR image comes first in the data, but the mask
            // goes into the upper half. DrawIconEx expects the XOR image to start at row h.
            std::memcpy(both->Row(y), andMask->Row(y), static_cast<size_t>(both->stride));
            std::memcpy(both->Row(y + h), xorImage->Row(y), static_cast<size_t>(both->stride));
        }
        icon->mask = both;
    } else {
        // The format is copied with half the height, so that the bitmap takes in the colour rows
        // and not the mask behind them.
        DibFormat color = f;
        color.height = h;
        icon->color = BitmapFromDib(color, bits, colorBytes);
        icon->mask = BitmapFromDib(maskFormat, bits + colorBytes, maskStride * static_cast<size_t>(h));
    }
    if (!icon->mask)
        return nullptr;
    return icon;
}

// One image in an icon or cursor directory, with its real size in pixels. The id is a resource id
// when it comes from a module and the position in the directory when it comes from a file.
struct DirEntry {
    int width, height, colors, bpp;
    WORD id;
};

// Reads the directory of a group resource: a 6-byte header and 14 bytes per entry. The type word
// must be 1 for icons or 2 for cursors, and a wrong header or a short buffer gives an empty list,
// which callers treat as failure.
std::vector<DirEntry> ReadDirectory(const BYTE* p, size_t size, bool isIcon) {
    std::vector<DirEntry> out;
    if (size < 6 || Word(p) != 0 || Word(p + 2) != (isIcon ? 1 : 2))
        return out;
    WORD count = Word(p + 4);
    // The whole table is checked once, so the loop can read without further tests: 3 entries need
    // 6 + 42 = 48 bytes.
    if (size < 6 + size_t(count) * 14)
        return out;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* e = p + 6 + i * 14;
        DirEntry d{};
        if (isIcon) {
            // The size is stored in one byte, so 256 does not fit and is written as 0.
            d.width = e[0] ? e[0] : 256;
            d.height = e[1] ? e[1] : 256;
            d.colors = e[2];
            d.bpp = Word(e + 6);
        } else {
            d.width = Word(e);
            // Cursor entries count image and mask together, so a stored height of 64 means 32.
            d.height = Word(e + 2) / 2;
            d.bpp = Word(e + 6);
        }
        d.id = Word(e + 12);
        out.push_back(d);
    }
    return out;
}

// The best image for a size: the closest size first, then the deepest colour up to the display's.
int BestImage(const std::vector<DirEntry>& dir, int cx, int cy) {
    int best = -1;
    int64_t bestScore = 0;
    for (size_t i = 0; i < dir.size(); ++i) {
        int64_t dist = std::abs(dir[i].width - cx) + std::abs(dir[i].height - cy);
        // An entry that gives no depth is ranked as if it had 8 bits.
        int bpp = dir[i].bpp ? dir[i].bpp : 8;
        // The lowest score wins. For 32 by 32 on a 32-bit display, a 32-bit image of that size
        // scores -32, an 8-bit one -8, and a 48 by 48 image of 32 bits scores 32 * 1000 - 32 =
        // 31968. The 500 puts images deeper than the display behind the others of the same size,
        // yet weighs less than one pixel of size difference.
        int64_t score = dist * 1000 + (bpp > DisplayBitsPerPixel() ? 500 : 0) - bpp;
        // The strict comparison keeps the earlier entry when two score the same.
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

// Needs two lookups: the group resource lists the available sizes, and the chosen entry's id names
// the resource with the actual image. When either lookup fails, null is returned and no error is
// set here.
HANDLE LoadIconOrCursor(HMODULE module, LPCWSTR name, bool isIcon, int cx, int cy, UINT flags) {
    const ResourceEntry* group = Find(module, name, isIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
    if (!group)
        return nullptr;
    auto dir = ReadDirectory(group->data.data(), group->data.size(), isIcon);
    if (dir.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // Missing sizes become 32 when the default size is asked for, and also for a shared icon with
    // no size at all.
    if ((flags & LR_DEFAULTSIZE) || (cx == 0 && cy == 0 && (flags & LR_SHARED) && isIcon)) {
        if (cx == 0)
            cx = 32;
        if (cy == 0)
            cy = 32;
    }
    // A size that is still 0 takes the value of the first entry, so that BestImage has something
    // to measure against.
    if (cx == 0)
        cx = dir.front().width;
    if (cy == 0)
        cy = dir.front().height;
    int best = BestImage(dir, cx, cy);
    const ResourceEntry* image =
        Find(module, MAKEINTRESOURCEW(dir[static_cast<size_t>(best)].id), isIcon ? RT_ICON : RT_CURSOR);
    if (!image)
        return nullptr;
    auto icon = IconFromImage(image->data.data(), image->data.size(), isIcon);
    if (!icon) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // A shared result is left in place by DestroyIcon, while any other belongs to the caller.
    icon->shared = (flags & LR_SHARED) != 0;
    return Insert(icon);
}

// An .ico or .cur file: a directory of 16-byte entries (size, colours, planes or hot spot x, depth or hot
// spot y, byte count, file offset) and the images.
HANDLE LoadIconFile(LPCWSTR name, bool isIcon, int cx, int cy, UINT flags) {
    // An integer name cannot be a path, so it leaves host unset and ends in the file-not-found
    // case below.
    auto host = IS_INTRESOURCE(name) ? std::nullopt : HostPath(View(name));
    std::vector<BYTE> file;
    if (host) {
        std::ifstream in(*host, std::ios::binary);
        if (in)
            file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A path that cannot be resolved, a file that cannot be opened and an empty file all end here
    // with the same error.
    if (file.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (file.size() < 6 || Word(file.data()) != 0 || Word(file.data() + 2) != (isIcon ? 1 : 2)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    WORD count = Word(file.data() + 4);
    // Entries in a file are 16 bytes instead of the 14 in a resource. A count of 0 is refused
    // because dir[0] is read below.
    if (count == 0 || file.size() < 6 + size_t(count) * 16) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::vector<DirEntry> dir;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* e = file.data() + 6 + i * 16;
        // The id is the entry's position. In a cursor file the word at offset 6 is the hot spot y
        // rather than a depth, so cursors get the fixed depth 1 and are ranked by size alone.
        dir.push_back(DirEntry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[2], isIcon ? Word(e + 6) : 1, i});
    }
    if (flags & LR_DEFAULTSIZE) {
        cx = cx ? cx : 32;
        cy = cy ? cy : 32;
    }
    int best = BestImage(dir, cx ? cx : dir[0].width, cy ? cy : dir[0].height);
    const BYTE* e = file.data() + 6 + best * 16;
    DWORD bytes = Dword(e + 8), offset = Dword(e + 12);
    // The offset is tested first, so the subtraction cannot wrap, and comparing with the remainder
    // avoids a sum that could overflow. In a file of 1000 bytes, offset 900 allows at most 100
    // bytes.
    if (offset > file.size() || bytes > file.size() - offset) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::vector<BYTE> image;
    if (!isIcon) {
        // A cursor resource carries its hot spot in front of the image; the file keeps it in the entry.
        image = {e[4], e[5], e[6], e[7]};
    }
    image.insert(image.end(), file.begin() + offset, file.begin() + offset + bytes);
    auto icon = IconFromImage(image.data(), image.size(), isIcon);
    if (!icon) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return Insert(icon);
}

// Returns null when the file cannot be read or is not a bitmap this code understands; the caller
// turns each of these into one error.
std::shared_ptr<Bitmap> ReadBitmapFile(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(BITMAPFILEHEADER) || file[0] != 'B' || file[1] != 'M')
        return nullptr;
    // The file header keeps the position of the pixels at byte 10.
    DWORD off = Dword(file.data() + 10);
    DibFormat f;
    // The bitmap header follows the 14-byte file header. The pixels are taken from the stored
    // offset rather than from the end of the colour table, because a file may leave a gap between
    // them; the check against the file size keeps the subtraction below from wrapping.
    if (!ParseDib(file.data() + 14, file.size() - 14, DIB_RGB_COLORS, nullptr, f) || off > file.size())
        return nullptr;
    return BitmapFromDib(f, file.data() + off, file.size() - off);
}

// Works in three steps: read the bitmap from a file or resource, convert it as the flags ask, then
// scale it if another size is wanted. A DIB section takes precedence over LR_MONOCHROME when both
// flags are given.
HANDLE LoadBitmapImage(HINSTANCE inst, LPCWSTR name, int cx, int cy, UINT flags) {
    std::shared_ptr<Bitmap> dib;
    if (flags & LR_LOADFROMFILE) {
        auto host = IS_INTRESOURCE(name) ? std::nullopt : HostPath(View(name));
        if (host)
            dib = ReadBitmapFile(*host);
        if (!dib) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
    } else {
        const ResourceEntry* e = Find(inst, name, RT_BITMAP);
        if (!e)
            return nullptr;
        dib = BitmapFromPackedDib(e->data.data(), e->data.size());
        if (!dib) {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
    }
    std::shared_ptr<Bitmap> result = dib;
    if (flags & LR_CREATEDIBSECTION) {
        // DIB sections keep the resource's own format, bottom-up as files are.
        auto b = MakeBitmap(dib->width, dib->height, dib->bpp, false, dib->colors);
        if (!b)
            return nullptr;
        std::memcpy(b->masks, dib->masks, sizeof b->masks);
        // Rows are copied through Row because the new bitmap is bottom-up while the source may be
        // stored the other way. Width and depth are equal, so the row lengths match.
        for (int y = 0; y < dib->height; ++y)
            std::memcpy(b->Row(y), dib->Row(y), static_cast<size_t>(b->stride));
        b->dibSection = true;
        b->dibHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                        b->width,
                                        b->height,
                                        1,
                                        static_cast<WORD>(b->bpp),
                                        BI_RGB,
                                        static_cast<DWORD>(b->stride * b->height),
                                        0,
                                        0,
                                        0,
                                        0};
        result = b;
    } else if (flags & LR_MONOCHROME) {
        auto b = MakeBitmap(dib->width, dib->height, 1, true);
        // Each pixel goes through its RGB colour, since an index in the source's colour table
        // means something else in a one-bit bitmap.
        for (int y = 0; y < dib->height; ++y)
            for (int x = 0; x < dib->width; ++x)
                b->Set(x, y, b->FromRgb(dib->ToRgb(dib->Get(x, y))));
        result = b;
    } else {
        // With neither flag, the result is converted to a form that suits the display.
        result = DeviceCompatibleCopy(*dib);
    }
    // A size of 0 keeps that dimension, so asking for a width of 64 alone changes the width and
    // leaves the height as it is.
    if (result && ((cx && cx != result->width) || (cy && cy != result->height))) {
        auto scaled = MakeBitmap(cx ? cx : result->width, cy ? cy : result->height, result->bpp,
                                 result->topDown, result->colors);
        if (!scaled)
            return nullptr;
        std::memcpy(scaled->masks, result->masks, sizeof scaled->masks);
        scaled->dibSection = result->dibSection;
        scaled->dibHeader = result->dibHeader;
        // The header was copied from the unscaled bitmap, so its size has to be replaced.
        scaled->dibHeader.biWidth = scaled->width;
        scaled->dibHeader.biHeight = scaled->height;
        // Each target pixel takes the nearest source pixel towards the top left: going from 16 to
        // 32 columns, x = 5 reads column 2.
        for (int y = 0; y < scaled->height; ++y)
            for (int x = 0; x < scaled->width; ++x)
                scaled->Set(
                    x, y,
                    result->Get(x * result->width / scaled->width, y * result->height / scaled->height));
        result = scaled;
    }
    return InsertBitmap(result);
}

} // namespace

extern "C" {

HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
    // The handle is the address of the entry itself. The const is cast away only to fit the handle
    // type, and nothing may write through it.
    return reinterpret_cast<HRSRC>(
        const_cast<ResourceEntry*>(FindModuleResource(hModule, lpType, lpName, wLanguage)));
}

// The type and name parameters come in the opposite order in the Ex function, so they are swapped
// here.
HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    return FindResourceExW(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* e = reinterpret_cast<const ResourceEntry*>(hResInfo);
    // An empty resource still has to give a non-null pointer, since null means failure. Its size
    // is reported as 0 by SizeofResource.
    static const BYTE empty[4] = {};
    return e->data.empty() ? const_cast<BYTE*>(empty) : const_cast<BYTE*>(e->data.data());
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    // LoadResource already returned the address of the bytes, so there is nothing to lock or
    // convert.
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<const ResourceEntry*>(hResInfo)->data.size());
}

BOOL WINAPI FreeResource(HGLOBAL) {
    // FALSE is the success value of this call. Nothing is released, because the pointer refers to
    // the entry's own data.
    return FALSE;
}

// Collects the distinct names first and calls back afterwards. The names are pointers into the
// table's entries, so the table has to stay alive until the last callback returns.
BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                               LONG_PTR lParam) {
    auto host = ModuleHostPath(hModule);
    if (!host || !lpType || !lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto table = ResourcesOfFile(*host);
    ResourceKey type = ResourceKey::From(lpType);
    std::vector<const ResourceKey*> names;
    if (table)
        for (const auto& e : table->entries)
            if (e.type == type &&
                std::none_of(names.begin(), names.end(), [&](const ResourceKey* k) { return *k == e.name; }))
                names.push_back(&e.name);
    if (names.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    for (const ResourceKey* k : names) {
        // The callback receives a writable pointer, so it gets a copy of the name and cannot alter
        // the table. The copy lasts only for that call.
        std::u16string text = k->name;
        LPWSTR arg = k->isOrdinal ? MAKEINTRESOURCEW(k->ordinal) : text.data();
        if (!lpEnumFunc(hModule, lpType, arg, lParam))
            break;
    }
    return TRUE;
}

// Strings are stored in blocks of 16, each one a length word followed by that many characters
// without a terminator. The function finds the block, steps over the strings before the wanted one
// and copies it, or returns a pointer to it.
int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Block numbers start at 1: string 100 lies in block 100 / 16 + 1 = 7, at position 4.
    const ResourceEntry* e = Find(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING);
    if (!e) {
        if (cchBufferMax > 0)
            lpBuffer[0] = 0;
        return 0;
    }
    // A block holds 16 counted strings.
    const BYTE* p = e->data.data();
    size_t size = e->data.size(), pos = 0;
    for (UINT i = 0; i < (uID & 15); ++i) {
        if (pos + 2 > size)
            return 0;
        // Moves past the length word and the characters: a string of 5 takes 2 + 10 = 12 bytes,
        // and an empty slot just 2.
        pos += 2 + size_t(Word(p + pos)) * 2;
    }
    if (pos + 2 > size) {
        if (cchBufferMax > 0)
            lpBuffer[0] = 0;
        return 0;
    }
    size_t len = Word(p + pos);
    // The stored length is checked against the block before the text is used, so a length that
    // runs past the end gives 0.
    if (pos + 2 + len * 2 > size)
        return 0;
    const WCHAR* text = reinterpret_cast<const WCHAR*>(p + pos + 2);
    // With a size of 0, lpBuffer is really the address of a pointer. The text it receives has no
    // terminator, so the caller has to use the returned length.
    if (cchBufferMax == 0) {
        // A pointer to the read-only string itself.
        *reinterpret_cast<const WCHAR**>(lpBuffer) = text;
        return static_cast<int>(len);
    }
    // One place is kept for the terminator: with room for 4, a string of 10 characters is cut to 3
    // and the result is 3.
    size_t n = std::min(len, static_cast<size_t>(cchBufferMax - 1));
    std::memcpy(lpBuffer, p + pos + 2, n * 2);
    lpBuffer[n] = 0;
    if (len == 0)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return static_cast<int>(n);
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WCHAR* text = nullptr;
    // The size 0 makes LoadStringW store a pointer to the resource text in text, so the full
    // string is available without guessing a buffer size.
    int len = LoadStringW(hInstance, uID, reinterpret_cast<LPWSTR>(&text), 0);
    if (len <= 0 || !text) {
        lpBuffer[0] = 0;
        return 0;
    }
    std::string narrow = WideToAnsi(std::u16string_view(text, static_cast<size_t>(len)));
    // The limit applies to the converted bytes, not to the wide characters, so the cut is made
    // after the conversion.
    size_t n = std::min(narrow.size(), static_cast<size_t>(cchBufferMax - 1));
    std::memcpy(lpBuffer, narrow.data(), n);
    lpBuffer[n] = 0;
    return static_cast<int>(n);
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
    if (!hInstance) {
        // The system's predefined bitmaps (OBM_*) are not offered by this layer.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Zero sizes and no flags give the bitmap at its own size, converted for the display.
    return static_cast<HBITMAP>(LoadBitmapImage(hInstance, lpBitmapName, 0, 0, 0));
}

HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Without a module only the system's icons and cursors can be meant, and those are known by
    // number. The wanted size is not used for them. Loading from a file needs no module, so it
    // passes this test.
    if (!hInst && !(fuLoad & LR_LOADFROMFILE)) {
        if (type == IMAGE_ICON && IS_INTRESOURCE(name))
            return SystemIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
        if (type == IMAGE_CURSOR && IS_INTRESOURCE(name))
            return SystemCursor(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (type == IMAGE_BITMAP)
        return LoadBitmapImage(hInst, name, cx, cy, fuLoad);
    if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (fuLoad & LR_LOADFROMFILE)
        return LoadIconFile(name, type == IMAGE_ICON, cx, cy, fuLoad);
    return LoadIconOrCursor(hInst, name, type == IMAGE_ICON, cx, cy, fuLoad);
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    if (!hInstance)
        return IS_INTRESOURCE(lpIconName)
                   ? SystemIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpIconName)))
                   : nullptr;
    // The result is marked shared, so the handle remains valid even after DestroyIcon.
    return static_cast<HICON>(LoadIconOrCursor(hInstance, lpIconName, true, 32, 32, LR_SHARED));
}

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    if (!hInstance)
        return IS_INTRESOURCE(lpCursorName)
                   ? SystemCursor(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpCursorName)))
                   : nullptr;
    // Like LoadIconW, this asks for 32 by 32 and marks the result shared.
    return static_cast<HCURSOR>(LoadIconOrCursor(hInstance, lpCursorName, false, 32, 32, LR_SHARED));
}

int WINAPI LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT Flags) {
    if (!presbits)
        return 0;
    WORD count = Word(presbits + 4);
    // The caller passes no length, so the size is worked out from the entry count. The pointer
    // must therefore refer to a complete directory.
    auto dir = ReadDirectory(presbits, 6 + size_t(count) * 14, fIcon != FALSE);
    if (dir.empty())
        return 0;
    if (Flags & LR_DEFAULTSIZE) {
        cxDesired = cxDesired ? cxDesired : 32;
        cyDesired = cyDesired ? cyDesired : 32;
    }
    int best = BestImage(dir, cxDesired ? cxDesired : dir[0].width, cyDesired ? cyDesired : dir[0].height);
    // The result is the resource id of the chosen image, which the caller can load and hand to
    // CreateIconFromResourceEx.
    return dir[static_cast<size_t>(best)].id;
}

// Decodes a single image, not a directory. For a cursor the data must begin with the two hot spot
// words. The version, wanted size and flags are ignored, so the icon keeps the size of its image.
HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD, int, int, UINT) {
    auto icon = presbits ? IconFromImage(presbits, dwResSize, fIcon != FALSE) : nullptr;
    if (!icon) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return static_cast<HICON>(Insert(icon));
}

} // extern "C"
