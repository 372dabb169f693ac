// Kinds of template and control, and the layout of controls that the source gives no rectangle.
#include "rsc.hpp"

#include <algorithm>

namespace rsc {
namespace {

constexpr uint32_t kChild = 0x50000000; // WS_CHILD | WS_VISIBLE
constexpr uint32_t kTab = 0x00010000;   // WS_TABSTOP

struct KindRow {
    const char* word;
    const char* cls;
    uint32_t style;
};

// The one table of control kinds: the class and the window style each kind word stands for.
const KindRow kKinds[] = {
    {"label", "Static", kChild | 0x0000},                    // SS_LEFT
    {"rlabel", "Static", kChild | 0x0002},                   // SS_RIGHT
    {"check", "Button", kChild | kTab | 0x0003},             // BS_AUTOCHECKBOX
    {"radio", "Button", kChild | 0x0009},                    // BS_AUTORADIOBUTTON
    {"group", "Button", kChild | 0x0007},                    // BS_GROUPBOX
    {"push", "Button", kChild | kTab | 0x0000},              // BS_PUSHBUTTON
    {"default", "Button", kChild | kTab | 0x0001},           // BS_DEFPUSHBUTTON
    {"ownerbutton", "Button", kChild | kTab | 0x000B},       // BS_OWNERDRAW
    {"stop", "Button", kChild | 0x000B},                     // BS_OWNERDRAW: a stop icon, drawn by its page
    {"edit", "Edit", kChild | kTab | 0x00800000 | 0x0080},   // WS_BORDER | ES_AUTOHSCROLL
    {"number", "Edit", kChild | kTab | 0x00800000 | 0x2080}, // ... | ES_NUMBER
    {"dropdown", "ComboBox", kChild | kTab | 0x00200000 | 0x0003}, // WS_VSCROLL | CBS_DROPDOWNLIST
    // CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
    {"ownerlist", "ComboBox", kChild | kTab | 0x00200000 | 0x0213},
    {"listbox", "ListBox", kChild | kTab | 0x00A00000 | 0x0001}, // WS_VSCROLL | WS_BORDER | LBS_NOTIFY
    {"updown", "msctls_updown32",
     kChild | 0x0036}, // UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS
    {"listview", "SysListView32",
     kChild | kTab | 0x00800000 | 0x0005}, // WS_BORDER | LVS_REPORT | LVS_SINGLESEL
    {"tab", "SysTabControl32", kChild | kTab},
    {"progress", "msctls_progress32", kChild | 0x00800000},    // WS_BORDER
    {"trackbar", "msctls_trackbar32", kChild | kTab | 0x0001}, // TBS_AUTOTICKS
    {"animation", "SysAnimate32", kChild | 0x0003},            // ACS_CENTER | ACS_TRANSPARENT
    {"hline", "Static", kChild | 0x0010},                      // SS_ETCHEDHORZ
    {"vline", "Static", kChild | 0x0011},                      // SS_ETCHEDVERT
    {"frame", "Static", kChild | 0x0012},                      // SS_ETCHEDFRAME
    {"icon", "Static", kChild | 0x0003},                       // SS_ICON
    {"scrollbar", "ScrollBar", kChild | 0x0001},               // SBS_VERT
    {"hidden", "Static", 0x40000000},                          // WS_CHILD only
};

struct WordRow {
    const char* word;
    const char* cls; // the class the word applies to, or nullptr for any
    uint32_t set, clear;
};

// Extra style words of a control row.
const WordRow kWords[] = {
    {"invisible", nullptr, 0, 0x10000000}, // without WS_VISIBLE
    {"disabled", nullptr, 0x08000000, 0},
    {"notab", nullptr, 0, 0x00010000},
    {"tabstop", nullptr, 0x00010000, 0},
    {"groupstart", nullptr, 0x00020000, 0},
    {"border", nullptr, 0x00800000, 0},
    {"vscroll", nullptr, 0x00200000, 0},
    {"notify", "Static", 0x0100, 0},
    {"notify", "ListBox", 0x0001, 0},
    {"sunken", "Static", 0x1000, 0},
    {"center", "Static", 0x0001, 0},
    {"multiline", "Edit", 0x0004 | 0x00200000, 0x0080},
    {"readonly", "Edit", 0x0800, 0},
    {"ownerfixed", "ListBox", 0x0010, 0},
    {"hasstrings", "ListBox", 0x0040, 0},
    {"sort", "ListBox", 0x0002, 0},
    {"sort", "ComboBox", 0x0100, 0},
    {"usetabs", "ListBox", 0x0080, 0},
    {"nointegral", "ListBox", 0x0100, 0},
    {"ownerfixed", "SysListView32", 0x0400, 0},
    {"password", "Edit", 0x0020, 0},
    {"uppercase", "Edit", 0x0008, 0},
    {"ownerdraw", "Button", 0x000B, 0x000F},
    {"icon", "Button", 0x0040, 0}, // BS_ICON
    {"horizontal", "ScrollBar", 0, 0x0001},
    {"horizontal", "msctls_updown32", 0x0040, 0},
    // UDS_NOTHOUSANDS without UDS_SETBUDDYINT: the dialog writes the buddy text itself.
    {"owntext", "msctls_updown32", 0x0080, 0x0002},
    {"vertical", "msctls_trackbar32", 0x0002, 0},
    {"smooth", "msctls_progress32", 0x0001, 0},
    // An owner-drawn list whose items (and so its closed field) are 32 pixels high: the field takes the
    // height of a tall row, and its drop-down list room for about four such items.
    {"tall", "ComboBox", 0, 0},
    // A multi-line text (a hint) two lines high.
    {"tall", "Edit", 0, 0},
    // A label on a line of its own above its field, for a caption longer than two fifths of its column.
    {"above", "Static", 0, 0},
    {"bottom", nullptr, 0, 0},   // placed in the bottom button row
    {"endgroup", nullptr, 0, 0}, // the last control of the group box before it
};

const KindRow kTemplates[] = {
    {"P", nullptr, 0x90C800C0},  {"M", nullptr, 0x80C820C0},  {"Mv", nullptr, 0x90C820C0},
    {"m", nullptr, 0x80C800C0},  {"m0", nullptr, 0x80C000C0}, {"C", nullptr, 0x40000440},
    {"Cv", nullptr, 0x54000444}, {"Cc", nullptr, 0x50C00440}, {"W", nullptr, 0x90040040},
};

bool Has(const Control& c, const char* w) {
    return std::find(c.words.begin(), c.words.end(), w) != c.words.end();
}

// The closed field of a combo box in dialog units: 12, or 26 for a list of 32-pixel items (a 32-pixel
// item and the field's frame are 38 pixels, 26 units of the pages' font).
constexpr int kFieldHeight = 12, kTallFieldHeight = 26;

int FieldHeight(const Control& c) {
    return Has(c, "tall") ? kTallFieldHeight : kFieldHeight;
}

// The rectangle that counts for overlaps: a combo box's closed field, not its drop-down list.
Rect Visible(const Control& c) {
    Rect r = c.placed;
    if (c.cls == "ComboBox")
        r.h = std::min(r.h, FieldHeight(c));
    return r;
}

bool Inside(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool Meets(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Container(const Control& c) {
    return c.kind == "group" || c.kind == "frame" || c.kind == "tab" || c.kind == "hidden";
}

// Preferred size of a kind in the flow (height; width 0 means the full slot).
void Preferred(const std::string& kind, bool compact, int& w, int& h) {
    w = 0;
    h = compact ? 9 : 12;
    if (kind == "label" || kind == "rlabel" || kind == "hidden")
        h = 8;
    else if (kind == "check" || kind == "radio")
        h = 10;
    else if (kind == "push" || kind == "default")
        h = compact ? 12 : 14, w = 50;
    else if (kind == "stop" || kind == "icon")
        w = 10, h = 10;
    else if (kind == "updown")
        w = 10;
    else if (kind == "listbox" || kind == "tab" || kind == "frame")
        h = compact ? 20 : 40;
    else if (kind == "listview")
        h = compact ? 24 : 50;
    else if (kind == "ownerbutton")
        h = compact ? 14 : 28;
    else if (kind == "animation")
        w = 21, h = 21;
    else if (kind == "trackbar")
        h = compact ? 12 : 16;
    else if (kind == "progress")
        h = 8;
    else if (kind == "hline")
        h = 1;
    else if (kind == "vline")
        w = 1, h = compact ? 12 : 20;
    else if (kind == "scrollbar")
        w = 9, h = compact ? 20 : 30;
}

bool IsField(const std::string& k) {
    return k == "edit" || k == "number" || k == "dropdown" || k == "ownerlist" || k == "push" ||
           k == "rlabel";
}

// One line of a column: up to a small leading picture, a label, a field and an up-down.
struct Row {
    std::vector<Control*> items;
    int height = 0;
};

struct Block {
    Control* group = nullptr; // the group box around the rows, if any
    std::vector<Row> rows;
    int height = 0;
};

std::vector<Block> Blocks(std::vector<Control*>& flow, bool compact) {
    std::vector<Block> blocks;
    Block* open = nullptr;
    auto rowHeight = [&](Row& r) {
        for (Control* c : r.items) {
            int w, h;
            Preferred(c->kind, compact, w, h);
            if (Has(*c, "tall"))
                h = kTallFieldHeight;
            r.height = std::max(r.height, h);
        }
    };
    for (size_t i = 0; i < flow.size();) {
        Control* c = flow[i];
        if (c->kind == "group") {
            blocks.push_back(Block{c, {}, 0});
            open = &blocks.back();
            ++i;
            continue;
        }
        Row r;
        // A picture leads the row of the control after it.
        while (i < flow.size() && (flow[i]->kind == "stop" || flow[i]->kind == "icon") && r.items.size() < 2)
            r.items.push_back(flow[i++]);
        if (i < flow.size() && flow[i]->kind != "group") {
            Control* k = flow[i++];
            r.items.push_back(k);
            // A label shares its row with the field after it, and a field with its up-down.
            if (k->kind == "label" && !Has(*k, "above") && i < flow.size() && IsField(flow[i]->kind))
                r.items.push_back(flow[i++]);
            if (i < flow.size() && flow[i]->kind == "updown")
                r.items.push_back(flow[i++]);
        }
        rowHeight(r);
        bool ends = false;
        for (Control* k : r.items)
            ends = ends || Has(*k, "endgroup") || k->kind == "hline";
        if (open && !ends) {
            open->rows.push_back(r);
        } else if (open && ends && r.items.size() == 1 && r.items[0]->kind == "hline") {
            open = nullptr;
            blocks.push_back(Block{nullptr, {r}, 0});
        } else if (open) {
            open->rows.push_back(r);
            open = nullptr;
        } else {
            blocks.push_back(Block{nullptr, {r}, 0});
        }
    }
    const int gap = compact ? 2 : 3;
    for (Block& b : blocks) {
        b.height = 0;
        for (const Row& r : b.rows)
            b.height += r.height + gap;
        if (b.group)
            b.height += (compact ? 8 : 11) + 3;
    }
    return blocks;
}

void PlaceRow(Row& r, int x, int y, int w) {
    int left = x, right = x + w;
    std::vector<Control*> rest;
    for (Control* c : r.items) {
        int pw, ph;
        Preferred(c->kind, false, pw, ph);
        ph = std::min(ph, r.height);
        if (c->kind == "stop" || c->kind == "icon") {
            c->placed = {left, y, std::min(pw, r.height), std::min(pw, r.height)};
            left += c->placed.w + 2;
        } else if (c->kind == "updown") {
            c->placed = {right - 10, y, 10, r.height};
            right -= 10;
        } else {
            rest.push_back(c);
        }
    }
    int avail = right - left;
    if (rest.size() == 2) {
        int lw = avail * 2 / 5;
        // The label beside a tall field stands at the middle of its row.
        rest[0]->placed = {left, r.height > 14 ? y + (r.height - 8) / 2 : y + 2, lw - 2, 8};
        int fw = avail - lw;
        int pw, ph;
        Preferred(rest[1]->kind, false, pw, ph);
        if (pw)
            fw = std::min(fw, pw);
        rest[1]->placed = {left + lw, y, fw, r.height};
    } else if (rest.size() == 1) {
        int pw, ph;
        Preferred(rest[0]->kind, false, pw, ph);
        if (pw)
            pw = std::max(pw, rest[0]->width);
        int cw = pw ? std::min(pw, avail) : avail;
        rest[0]->placed = {left, y, cw, Has(*rest[0], "tall") ? r.height : std::min(ph, r.height)};
        if (rest[0]->kind == "label" || rest[0]->kind == "hidden" || rest[0]->kind == "check" ||
            rest[0]->kind == "radio")
            rest[0]->placed.h = std::min(ph, r.height);
    }
    for (Control* c : r.items)
        if (c->cls == "ComboBox")
            c->placed.h = Has(*c, "tall") ? 130 : 60; // room for the drop-down list
}

// The width a row needs for a caption that states its width (0 when none does): its leading pictures and
// up-down beside the control; a label that shares its line with a field has two fifths of the line, less a
// gap of 2, so its line needs two and a half times its width and gap.
int RowNeed(const Row& r) {
    int lead = 0, need = 0;
    std::vector<const Control*> rest;
    for (const Control* c : r.items) {
        int pw, ph;
        Preferred(c->kind, false, pw, ph);
        if (c->kind == "stop" || c->kind == "icon" || c->kind == "updown")
            lead += pw + (c->kind == "updown" ? 0 : 2);
        else
            rest.push_back(c);
    }
    if (rest.size() == 2 && rest[0]->width)
        need = ((rest[0]->width + 2) * 5 + 1) / 2;
    else if (rest.size() == 1)
        need = rest[0]->width;
    return need ? lead + need : 0;
}

int BlockNeed(const Block& b) {
    int need = b.group ? b.group->width : 0;
    for (const Row& r : b.rows)
        if (int n = RowNeed(r))
            need = std::max(need, n + (b.group ? 12 : 0));
    return need;
}

// The widths of the columns: equal shares, except that a column whose captions need more gets what they
// need and the others share the rest; empty when the needs do not fit.
std::vector<int> ColumnWidths(int total, const std::vector<int>& needs) {
    const int columns = static_cast<int>(needs.size());
    std::vector<bool> fixed(needs.size(), false);
    for (;;) {
        int rest = total, open = 0;
        for (int c = 0; c < columns; ++c) {
            if (fixed[c])
                rest -= needs[c];
            else
                ++open;
        }
        int share = open ? rest / open : 0;
        bool changed = false;
        for (int c = 0; c < columns; ++c)
            if (!fixed[c] && needs[c] > share)
                fixed[c] = changed = true;
        if (changed)
            continue;
        if (rest < 0 || (open && share < 36))
            return {};
        std::vector<int> widths(needs.size());
        for (int c = 0; c < columns; ++c)
            widths[c] = fixed[c] ? needs[c] : share;
        return widths;
    }
}

// A check box alone on its line that heads the list below it (a block of one row): it goes to the next
// column with that list rather than stay at the foot of the column without it.
bool HeadsList(const std::vector<Block>& blocks, size_t i) {
    auto only = [](const Block& b, auto pred) {
        if (b.group || b.rows.size() != 1)
            return false;
        const Control* k = nullptr;
        for (const Control* c : b.rows[0].items)
            if (c->kind != "stop" && c->kind != "icon") {
                if (k)
                    return false;
                k = c;
            }
        return k && pred(*k);
    };
    return i + 1 < blocks.size() && only(blocks[i], [](const Control& c) { return c.kind == "check"; }) &&
           only(blocks[i + 1], [](const Control& c) { return c.cls == "ComboBox"; });
}

// Flows the blocks into columns; false when they do not fit.
bool Flow(std::vector<Block>& blocks, const Rect& area, int columns, bool place) {
    const int cgap = 6;
    int cw = (area.w - (columns - 1) * cgap) / columns;
    if (cw < 36)
        return false;
    // The blocks go down a column until it is full, then on in the next.
    std::vector<int> colOf;
    std::vector<int> needs(static_cast<size_t>(columns), 0);
    {
        int col = 0, y = area.y;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const Block& b = blocks[i];
            if (b.height > area.h)
                return false;
            const bool alone = HeadsList(blocks, i) && y > area.y && y + b.height <= area.y + area.h &&
                               y + b.height + blocks[i + 1].height > area.y + area.h;
            if (y + b.height > area.y + area.h || alone) {
                if (++col == columns)
                    return false;
                y = area.y;
            }
            colOf.push_back(col);
            needs[static_cast<size_t>(col)] = std::max(needs[static_cast<size_t>(col)], BlockNeed(b));
            y += b.height;
        }
    }
    std::vector<int> widths(static_cast<size_t>(columns), cw);
    if (*std::max_element(needs.begin(), needs.end()) > cw) {
        widths = ColumnWidths(cw * columns, needs);
        if (widths.empty())
            return false;
    }
    int col = 0, y = area.y;
    for (size_t i = 0; i < blocks.size(); ++i) {
        Block& b = blocks[i];
        if (colOf[i] != col) {
            col = colOf[i];
            y = area.y;
        }
        int x = area.x;
        for (int c = 0; c < col; ++c)
            x += widths[static_cast<size_t>(c)] + cgap;
        cw = widths[static_cast<size_t>(col)];
        if (place) {
            int ry = y, rx = x, rw = cw;
            if (b.group) {
                ry += 11;
                rx += 6;
                rw -= 12;
            }
            for (Row& r : b.rows) {
                PlaceRow(r, rx, ry, rw);
                ry += r.height + 3;
            }
            if (b.group)
                b.group->placed = {x, y, cw, b.height - 3};
        }
        y += b.height;
    }
    return true;
}

} // namespace

bool KindOf(const std::string& word, std::string& cls, uint32_t& style) {
    for (const KindRow& k : kKinds)
        if (word == k.word) {
            cls = k.cls;
            style = k.style;
            return true;
        }
    return false;
}

bool TemplateStyle(const std::string& kind, uint32_t& style) {
    for (const KindRow& k : kTemplates)
        if (kind == k.word) {
            style = k.style;
            return true;
        }
    return false;
}

void Layout(Dialog& d) {
    uint32_t style;
    TemplateStyle(d.kind, style);
    const bool modal = d.kind == "M" || d.kind == "Mv" || d.kind == "m" || d.kind == "m0";
    std::vector<Control*> flow, bottom;
    int declaredBottom = 0, declaredRight = 0;
    for (Control& c : d.controls) {
        KindOf(c.kind, c.cls, c.style);
        for (const std::string& w : c.words) {
            bool known = false;
            for (const WordRow& r : kWords)
                if (w == r.word && (!r.cls || c.cls == r.cls)) {
                    c.style = (c.style & ~r.clear) | r.set;
                    known = true;
                }
            if (!known)
                throw SourceError(c.at.file, c.at.line,
                                  "style word '" + w + "' does not apply to a " + c.kind + " control");
        }
        if (c.rect) {
            c.placed = *c.rect;
            declaredBottom = std::max(declaredBottom, c.placed.y + c.placed.h);
            declaredRight = std::max(declaredRight, c.placed.x + c.placed.w);
        } else if (modal && (c.id == 1 || c.id == 2 || c.id == 9 || Has(c, "bottom"))) {
            bottom.push_back(&c);
        } else {
            flow.push_back(&c);
        }
    }
    const int margin = 7;
    int contentBottom = d.h - margin;
    if (!bottom.empty()) {
        int y = d.h - margin - 14;
        // 50 units a button, or the width its row states when that is more; 4 units between them.
        auto buttonWidth = [](const Control* c) { return std::max(50, c->width); };
        int total = -4;
        for (const Control* c : bottom)
            total += buttonWidth(c) + 4;
        int x = d.w - margin - total;
        if (x < margin)
            throw SourceError(d.at.file, d.at.line,
                              "the bottom buttons do not fit in dialog " + std::to_string(d.id));
        for (Control* c : bottom) {
            c->placed = {x, y, buttonWidth(c), 14};
            x += buttonWidth(c) + 4;
        }
        contentBottom = y - 5;
    }
    if (!flow.empty()) {
        // The free area: the whole dialog, or, beside controls with rectangles, the larger of the band below
        // them and the band to their right.
        Rect area{margin, margin, d.w - 2 * margin, contentBottom - margin};
        if (declaredBottom) {
            Rect below{margin, declaredBottom + 4, d.w - 2 * margin, contentBottom - declaredBottom - 4};
            Rect right{declaredRight + 4, margin, d.w - margin - declaredRight - 4, contentBottom - margin};
            area = below.w * std::max(below.h, 0) >= right.w * std::max(right.h, 0) ? below : right;
        }
        bool done = false;
        for (int compact = 0; compact < 2 && !done; ++compact) {
            auto blocks = Blocks(flow, compact);
            // A group box taller than the area keeps the rows that fit; the rows after it go on unboxed.
            for (size_t b = 0; b < blocks.size(); ++b) {
                if (!blocks[b].group || blocks[b].height <= area.h)
                    continue;
                const int gap = compact ? 2 : 3, head = (compact ? 8 : 11) + 3;
                int h = head;
                size_t keep = 0;
                while (keep < blocks[b].rows.size() && h + blocks[b].rows[keep].height + gap <= area.h)
                    h += blocks[b].rows[keep++].height + gap;
                std::vector<Block> rest;
                for (size_t r = keep; r < blocks[b].rows.size(); ++r)
                    rest.push_back(Block{nullptr, {blocks[b].rows[r]}, blocks[b].rows[r].height + gap});
                blocks[b].rows.resize(keep);
                blocks[b].height = h;
                blocks.insert(blocks.begin() + static_cast<long>(b) + 1, rest.begin(), rest.end());
            }
            for (int columns = 1; columns <= 8 && !done; ++columns)
                if (area.h > 0 && Flow(blocks, area, columns, false)) {
                    Flow(blocks, area, columns, true);
                    done = true;
                }
        }
        if (!done)
            throw SourceError(d.at.file, d.at.line,
                              "the controls of dialog " + std::to_string(d.id) + " do not fit in its size");
    }
    // Every control inside the dialog, none over another unless the source says so or one holds the other.
    for (size_t i = 0; i < d.controls.size(); ++i) {
        const Control& a = d.controls[i];
        if (!Inside(Rect{0, 0, d.w, d.h}, Visible(a)))
            throw SourceError(a.at.file, a.at.line,
                              "control " + std::to_string(a.id) + " lies outside dialog " +
                                  std::to_string(d.id));
        for (size_t j = 0; j < i; ++j) {
            const Control& b = d.controls[j];
            Rect ra = Visible(a), rb = Visible(b);
            if (!Meets(ra, rb) || a.overlap || b.overlap)
                continue;
            if ((Container(a) && Inside(ra, rb)) || (Container(b) && Inside(rb, ra)))
                continue;
            throw SourceError(a.at.file, a.at.line,
                              "control " + std::to_string(a.id) + " overlaps control " +
                                  std::to_string(b.id) + " in dialog " + std::to_string(d.id));
        }
    }
}

} // namespace rsc
