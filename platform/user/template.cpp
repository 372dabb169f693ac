// The strict parser of dialog templates (DLGTEMPLATE and DLGTEMPLATEEX with their items): every field
// read within the bytes known to hold the template, nothing read past them.
#include <winplat/resources.hpp>
#include <winplat/user.hpp>

#include <cstring>

namespace winplat::user {

namespace {

// A bounds-checked cursor over the template. Failure is sticky: after one read that does not fit,
// every later Read returns zero, so a caller can read a run of fields and test ok() once. pos_
// never passes size_, which keeps size_ - pos_ from wrapping.
class Reader {
public:
    Reader(const BYTE* base, size_t size) : base_(base), size_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    template <class T> T Read() {
        T v{};
        if (!ok_ || size_ - pos_ < sizeof(T) || pos_ > size_) {
            ok_ = false;
            return v;
        }
        // Copied and not dereferenced, because fields after a string can lie at any even offset.
        std::memcpy(&v, base_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    // Reads up to and including the terminating zero. If the data ends first, the part read so far
    // is returned and ok() turns false.
    std::u16string String() {
        std::u16string s;
        for (;;) {
            WORD c = Read<WORD>();
            if (!ok_ || c == 0)
                return s;
            s.push_back(static_cast<char16_t>(c));
        }
    }
    // A menu, class or title field: 0 (none), 0xFFFF with an ordinal, or a string.
    SzOrOrd Field() {
        SzOrOrd f;
        size_t start = pos_;
        WORD first = Read<WORD>();
        if (!ok_ || first == 0)
            return f;
        if (first == 0xFFFF) {
            f.isOrdinal = true;
            f.ordinal = Read<WORD>();
            return f;
        }
        // The word just read was the first character of a string, so the cursor steps back and
        // String reads it again.
        pos_ = start;
        f.text = String();
        return f;
    }
    // Rounds the offset up to a multiple of n: 26 becomes 28 for n = 4, and 28 stays.
    void Align(size_t n) {
        size_t p = (pos_ + n - 1) / n * n;
        if (p > size_)
            p = size_; // an item that would start past the end fails at its first read
        pos_ = p;
    }
    std::vector<BYTE> Bytes(size_t n) {
        if (!ok_ || size_ - pos_ < n) {
            ok_ = false;
            return {};
        }
        std::vector<BYTE> v(base_ + pos_, base_ + pos_ + n);
        pos_ += n;
        return v;
    }

private:
    const BYTE* base_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace

// Fills out from either template format. On failure it returns false with ERROR_INVALID_DATA, and
// out can hold the part parsed until then, so callers must test the result.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate& out) {
    out = DialogTemplate{};
    // Reader aligns offsets and not addresses; a base on a 4-byte boundary makes the two agree.
    if (!data || (reinterpret_cast<uintptr_t>(data) & 3) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    Reader r(data, size);
    WORD count = 0;
    WORD first = r.Read<WORD>(), second = r.Read<WORD>();
    // An extended template starts with version 1 and the signature 0xFFFF. In the older format the
    // same four bytes are the style, so that branch starts again from offset 0 with a new Reader.
    if (r.ok() && first == 1 && second == 0xFFFF) {
        out.extended = true;
        out.helpId = r.Read<DWORD>();
        out.exStyle = r.Read<DWORD>();
        out.style = r.Read<DWORD>();
    } else {
        Reader h(data, size);
        out.style = h.Read<DWORD>();
        out.exStyle = h.Read<DWORD>();
        r = h;
    }
    count = r.Read<WORD>();
    out.x = r.Read<short>();
    out.y = r.Read<short>();
    out.cx = r.Read<short>();
    out.cy = r.Read<short>();
    out.menu = r.Field();
    out.cls = r.Field();
    out.title = r.Field();
    if (out.style & (DS_SETFONT | DS_SHELLFONT)) {
        out.pointSize = r.Read<WORD>();
        // Only the extended format stores weight, italic and charset between the point size and
        // the face name.
        if (out.extended) {
            out.weight = r.Read<WORD>();
            out.italic = r.Read<BYTE>();
            out.charset = r.Read<BYTE>();
        }
        out.face = r.String();
    }
    if (!r.ok()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    // The count comes from the data, but a count that is too large ends at the first item that
    // does not fit.
    for (WORD i = 0; i < count; ++i) {
        // Items start on 4-byte boundaries, while the strings and creation data before them can
        // end elsewhere.
        r.Align(4);
        DialogItem item;
        if (out.extended) {
            item.helpId = r.Read<DWORD>();
            item.exStyle = r.Read<DWORD>();
            item.style = r.Read<DWORD>();
        } else {
            // The two formats store style and extended style in opposite order, and the id has 16
            // bits here against 32 in the extended one.
            item.style = r.Read<DWORD>();
            item.exStyle = r.Read<DWORD>();
        }
        item.x = r.Read<short>();
        item.y = r.Read<short>();
        item.cx = r.Read<short>();
        item.cy = r.Read<short>();
        item.id = out.extended ? r.Read<DWORD>() : r.Read<WORD>();
        item.cls = r.Field();
        item.title = r.Field();
        WORD extra = r.Read<WORD>();
        if (out.extended) {
            // DLGITEMTEMPLATEEX: the count of creation bytes that follow.
            item.creationData = r.Bytes(extra);
        } else if (extra != 0) {
            // DLGITEMTEMPLATE: the size of the creation data including this size word.
            if (extra < 2) {
                SetLastError(ERROR_INVALID_DATA);
                return false;
            }
            // A size word of 6 means 4 bytes follow; 0 means there are none, and 1 could not even
            // cover the word itself.
            item.creationData = r.Bytes(extra - 2u);
        }
        // One test covers all reads of the item; an item without a class is refused too.
        if (!r.ok() || item.cls.empty()) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        out.items.push_back(std::move(item));
    }
    return true;
}

// Finds how many bytes may be read from p: first as module resource data, then as global memory,
// then as a block of the process heap. SIZE_MAX means that no size is known.
size_t KnownExtent(const void* p) {
    // Resource data of a loaded module.
    if (size_t n = winplat::ResourceExtent(p))
        return n;
    // The probes can fail in normal use, so the caller's last error is put back afterwards.
    DWORD saved = GetLastError();
    size_t n = SIZE_MAX;
    if (HGLOBAL h = GlobalHandle(p)) {
        SIZE_T s = GlobalSize(h);
        if (s)
            n = s;
    } else {
        SIZE_T s = HeapSize(GetProcessHeap(), 0, p);
        if (s != static_cast<SIZE_T>(-1))
            n = s;
    }
    SetLastError(saved);
    return n;
}

} // namespace winplat::user
