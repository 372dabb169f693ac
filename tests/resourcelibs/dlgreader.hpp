// A reader of dialog templates in the two published layouts (DLGTEMPLATE and DLGTEMPLATEEX), written for
// these tests from the layouts alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace dlg {

struct Item {
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    std::u16string cls; // the class name in capitals; predefined atoms become their names
    std::u16string text;
};

struct Template {
    bool ex = false;
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption;
    int pointSize = 0;
    std::u16string face;
    std::vector<Item> items;
};

// A bounds-checked little-endian cursor. A read past the end yields 0, leaves the position alone
// and clears ok_, which nothing sets again, so a caller can read a whole run of fields and test
// ok() once at the end.
class Bytes {
public:
    Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    uint16_t U16() {
        if (at_ + 2 > n_)
            return ok_ = false, 0;
        uint16_t v = static_cast<uint16_t>(p_[at_] | p_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    uint32_t U32() {
        // The low word is read in its own statement, since the operands of | have no fixed order;
        // bytes 01 00 02 00 give 0x00020001.
        uint32_t lo = U16();
        return lo | static_cast<uint32_t>(U16()) << 16;
    }
    int S16() { return static_cast<int16_t>(U16()); }
    uint8_t U8() {
        if (at_ + 1 > n_)
            return ok_ = false, 0;
        return p_[at_++];
    }
    std::u16string Sz() {
        std::u16string s;
        // A string that runs off the end stops here too, because the failed U16 returns 0; the
        // characters gathered so far are returned and ok_ is false.
        while (ok_) {
            char16_t c = U16();
            if (!c)
                break;
            s += c;
        }
        return s;
    }
    // A name or ordinal field: 0, 0xFFFF and an ordinal, or a string.
    std::u16string SzOrOrd(bool* ordinal = nullptr, uint16_t* value = nullptr) {
        uint16_t first = U16();
        if (first == 0)
            return {};
        if (first == 0xFFFF) {
            // The bytes FF FF 81 00 return "#129" with *value set to 0x81. For strings and empty
            // fields neither output is written, so callers must initialise them.
            uint16_t v = U16();
            if (ordinal)
                *ordinal = true;
            if (value)
                *value = v;
            return u"#" + Digits(v);
        }
        std::u16string s(1, first);
        return s + Sz();
    }
    // Alignment counts from the start of the buffer, not from a memory address: position 50 moves
    // to 52, and 52 stays.
    void AlignDword() {
        while (at_ % 4)
            ++at_;
    }
    void Skip(size_t n) { at_ += n; }

private:
    static std::u16string Digits(unsigned v) {
        std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    }
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

inline std::u16string AtomName(uint16_t a) {
    switch (a) {
    case 0x80:
        return u"BUTTON";
    case 0x81:
        return u"EDIT";
    case 0x82:
        return u"STATIC";
    case 0x83:
        return u"LISTBOX";
    case 0x84:
        return u"SCROLLBAR";
    case 0x85:
        return u"COMBOBOX";
    }
    return u"?";
}

inline std::optional<Template> Read(const void* data, size_t size) {
    Bytes b(static_cast<const uint8_t*>(data), size);
    Template t;
    uint16_t ver = b.U16(), sig = b.U16();
    // Plain templates begin with the style instead, so these same two words are joined again
    // below: 0x00C0 and 0x80C8 become style 0x80C800C0.
    t.ex = ver == 1 && sig == 0xFFFF;
    uint16_t count;
    if (t.ex) {
        b.U32(); // help id
        t.exStyle = b.U32();
        t.style = b.U32();
    } else {
        t.style = static_cast<uint32_t>(ver) | static_cast<uint32_t>(sig) << 16;
        t.exStyle = b.U32();
    }
    count = b.U16();
    t.x = b.S16(), t.y = b.S16(), t.cx = b.S16(), t.cy = b.S16();
    b.SzOrOrd(); // menu
    b.SzOrOrd(); // class
    t.caption = b.Sz();
    // The font fields exist only when this bit is set; reading them without it would eat the first
    // item's bytes.
    if (t.style & 0x40) { // DS_SETFONT
        t.pointSize = b.U16();
        if (t.ex) {
            b.U16(); // weight
            b.U8();  // italic
            b.U8();  // charset
        }
        t.face = b.Sz();
    }
    // Testing ok() ends the loop early on cut-off data, however large count is.
    for (int i = 0; i < count && b.ok(); ++i) {
        b.AlignDword();
        Item it;
        if (t.ex) {
            b.U32(); // help id
            it.exStyle = b.U32();
            it.style = b.U32();
        } else {
            it.style = b.U32();
            it.exStyle = b.U32();
        }
        it.x = b.S16(), it.y = b.S16(), it.cx = b.S16(), it.cy = b.S16();
        // The id is four bytes wide in the extended layout and two in the plain one; a wrong width
        // would shift the rest of the item.
        it.id = t.ex ? b.U32() : b.U16();
        bool ordinal = false;
        uint16_t atom = 0;
        it.cls = b.SzOrOrd(&ordinal, &atom);
        if (ordinal)
            it.cls = AtomName(atom);
        for (char16_t& c : it.cls) // class names compare without case
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        it.text = b.SzOrOrd();
        uint16_t extra = b.U16();
        b.Skip(extra);
        t.items.push_back(it);
    }
    // A failed read anywhere discards the items already collected.
    if (!b.ok())
        return std::nullopt;
    return t;
}

} // namespace dlg
