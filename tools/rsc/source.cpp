// Reading the sources: one statement per line, '#' starts a comment, texts in double quotes.
#include "rsc.hpp"

#include <algorithm>
#include <set>
#include <sstream>

namespace rsc {
namespace {

// The flag keeps a text apart from a word of the same spelling, so "end" in quotes does not close
// a block, and an empty text still counts as a value.
struct Token {
    std::string text;
    bool quoted = false;
};

// Cuts one line into words and texts. A word ends at a blank, a quote or '#', so 5"Open"#x gives
// the word 5 and the text Open, and the rest is comment. An unquoted token has at least one
// character, which ReadDialog relies on when it looks at text[0].
std::vector<Token> Split(const std::string& file, int line, const std::string& s) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // The sources are read in binary, so a CRLF line still ends in '\r' here; it counts as a
        // blank.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t;
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                // A backslash that is the last character of the line falls through to the plain
                // case and ends in the missing quote error.
                if (s[i] == '\\' && i + 1 < s.size()) {
                    char e = s[i + 1];
                    if (e != '"' && e != '\\')
                        throw SourceError(file, line, std::string("unknown escape \\") + e);
                    t.text += e;
                    i += 2;
                } else if (s[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    t.text += s[i++];
                }
            }
            if (!closed)
                throw SourceError(file, line, "text without its closing quote");
            out.push_back(t);
        } else {
            Token t;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '"' && s[i] != '#')
                t.text += s[i++];
            out.push_back(t);
        }
    }
    return out;
}

// Holds one source as token lines and walks them with one position, pos_. Run takes the first line
// of a statement; ReadDialog and ReadMenuItems go on from there through their 'end' row, so Run
// resumes behind the block. Finished records are appended to the caller's Module, and line_
// follows the row being read so that Fail can name it.
class Reader {
public:
    // Splits the whole source first, so a quoting error near the end is reported before a bad
    // statement near the start. Lines without tokens are dropped but still counted, so a stored
    // line has at least one token and its number matches the source.
    Reader(const std::string& file, const std::string& text, Module& m) : file_(file), m_(m) {
        std::istringstream in(text);
        std::string l;
        int n = 0;
        while (std::getline(in, l)) {
            ++n;
            auto t = Split(file, n, l);
            if (!t.empty())
                lines_.push_back({n, t});
        }
    }

    void Run() {
        while (pos_ < lines_.size()) {
            // lines_ does not change after the constructor, so this reference stays valid while
            // the readers move pos_ on.
            const Line& l = lines_[pos_++];
            line_ = l.number;
            const std::string& w = Word(l.t, 0);
            if (w == "language") {
                Need(l.t, 2);
                language_ = Int(l.t[1]);
            } else if (w == "dialog") {
                ReadDialog(l.t);
            } else if (w == "menu") {
                ReadMenu(l.t);
            } else if (w == "bitmap") {
                ReadBitmap(l.t);
            } else if (w == "icon") {
                ReadIcon(l.t);
            } else if (w == "cursor") {
                ReadCursor(l.t);
            } else if (w == "avi") {
                ReadAvi(l.t);
            } else if (w == "string") {
                Need(l.t, 3);
                String s{{file_, line_}, Int(l.t[1]), Lang(), Text(l.t[2])};
                m_.strings.push_back(s);
            } else if (w == "version") {
                ReadVersion(l.t);
            } else {
                Fail("unknown statement '" + w + "'");
            }
        }
    }

private:
    struct Line {
        int number;
        std::vector<Token> t;
    };

    [[noreturn]] void Fail(const std::string& what) const { throw SourceError(file_, line_, what); }
    const std::string& Word(const std::vector<Token>& t, size_t i) const {
        if (i >= t.size())
            Fail("missing value");
        if (t[i].quoted)
            Fail("a word was expected, not the text \"" + t[i].text + "\"");
        return t[i].text;
    }
    // n counts the statement word too: Need(t, 3) asks for two values, and the message subtracts
    // one on both sides.
    void Need(const std::vector<Token>& t, size_t n) const {
        if (t.size() != n)
            Fail("'" + t[0].text + "' takes " + std::to_string(n - 1) + " values, not " +
                 std::to_string(t.size() - 1));
    }
    // Base 0 lets stol take decimal, hex and octal: 0x10 is 16, 010 is 8, and 08 fails because
    // only its first digit is used. The lowest value let through is -1, which control ids may
    // have, so callers that need a positive number must test for it themselves.
    int Int(const Token& t) const {
        if (t.quoted || t.text.empty())
            Fail("a number was expected");
        size_t used = 0;
        long v = 0;
        try {
            v = std::stol(t.text, &used, 0);
        } catch (const std::exception&) {
            Fail("'" + t.text + "' is not a number");
        }
        if (used != t.text.size() || v < -1 || v > 0x7FFFFFFF)
            Fail("'" + t.text + "' is not a number in range");
        return static_cast<int>(v);
    }
    std::string Text(const Token& t) const {
        if (!t.quoted)
            Fail("a text in double quotes was expected, not '" + t.text + "'");
        return t.text;
    }
    // A language holds from its statement to the next one in the same source. 0 stands for none
    // yet, and each source starts there because it gets its own Reader.
    int Lang() const {
        if (!language_)
            Fail("no 'language' statement before this resource");
        return language_;
    }
    // Splits at the first 'x': 16x64 gives w 16 and h 64. The width therefore cannot be written in
    // hex, as 0x20x16 would split after the 0 and fail. On return both are at least 1.
    void Size(const Token& t, int& w, int& h) const {
        auto x = t.text.find('x');
        if (t.quoted || x == std::string::npos)
            Fail("a size WIDTHxHEIGHT was expected, not '" + t.text + "'");
        w = Int(Token{t.text.substr(0, x)});
        h = Int(Token{t.text.substr(x + 1)});
        if (w <= 0 || h <= 0)
            Fail("a size must be positive");
    }

    // Reads the header, then its rows up to 'end'. The rows at, ex, font, owner and count set
    // fields of the dialog, and a repeated one overwrites the earlier. Any other first word must
    // be a control id, so a misspelt row name is reported by Int as not a number.
    void ReadDialog(const std::vector<Token>& t) {
        // dialog ID KIND WxH ["caption"]
        if (t.size() < 4 || t.size() > 5)
            Fail("dialog takes an id, a kind, a size and an optional caption");
        Dialog d;
        d.at = {file_, line_};
        d.id = Int(t[1]);
        d.language = Lang();
        d.kind = Word(t, 2);
        uint32_t style;
        if (!TemplateStyle(d.kind, style))
            Fail("unknown template kind '" + d.kind + "'");
        Size(t[3], d.w, d.h);
        if (t.size() == 5)
            d.caption = Text(t[4]);
        std::set<int> seen;
        while (true) {
            if (pos_ >= lines_.size())
                Fail("dialog " + std::to_string(d.id) + " has no 'end'");
            const Line& l = lines_[pos_++];
            line_ = l.number;
            const std::vector<Token>& c = l.t;
            if (c[0].quoted)
                Fail("a control row begins with its id");
            const std::string& w = c[0].text;
            if (w == "end") {
                Need(c, 1);
                break;
            } else if (w == "at") {
                Need(c, 3);
                d.x = Int(c[1]);
                d.y = Int(c[2]);
            } else if (w == "ex") {
                Need(c, 1);
                d.ex = true;
            } else if (w == "font") {
                Need(c, 3);
                d.fontSize = Int(c[1]);
                d.fontName = Text(c[2]);
            } else if (w == "owner") {
                Need(c, 2);
                d.owner = Text(c[1]);
            } else if (w == "count") {
                if (c.size() != 2 && c.size() != 3)
                    Fail("count takes a number and an optional reason");
                d.count = Int(c[1]);
                if (c.size() == 3)
                    d.countReason = Text(c[2]);
            } else {
                Control k;
                k.at = {file_, line_};
                k.id = Int(c[0]);
                if (c.size() < 3)
                    Fail("a control row is: id kind \"text\" [x y w h] [words]");
                k.kind = Word(c, 1);
                uint32_t s;
                if (!KindOf(k.kind, k.cls, s))
                    Fail("unknown control kind '" + k.kind + "'");
                k.text = Text(c[2]);
                size_t i = 3;
                // The rectangle is optional and is recognised by a digit at the start of the
                // fourth token in a row of seven or more. With 10 20 50 14 after the text, i moves
                // to 7 and the words start there; otherwise they start at 3.
                if (c.size() >= 7 && !c[3].quoted && (isdigit(static_cast<unsigned char>(c[3].text[0])))) {
                    Rect r{Int(c[3]), Int(c[4]), Int(c[5]), Int(c[6])};
                    if (r.w <= 0 || r.h <= 0)
                        Fail("a control rectangle must have a positive size");
                    k.rect = r;
                    i = 7;
                }
                for (; i < c.size(); ++i) {
                    const std::string& word = Word(c, i);
                    if (word == "overlap") {
                        k.overlap = true;
                    } else if (word == "width") {
                        if (k.rect)
                            Fail("'width' is for a control without a rectangle");
                        if (i + 1 >= c.size() || c[i + 1].quoted ||
                            !isdigit(static_cast<unsigned char>(c[i + 1].text[0])))
                            Fail("'width' takes a number of dialog units");
                        // The ++i steps over the number, so the loop does not take it for a style
                        // word. 0 is refused because in k.width it means that no width was given.
                        k.width = Int(c[++i]);
                        if (k.width <= 0)
                            Fail("a width must be positive");
                    } else {
                        k.words.push_back(word);
                    }
                }
                // -1 may repeat within a dialog; it is tested first, so it does not enter the set.
                if (k.id != -1 && !seen.insert(k.id).second)
                    Fail("control id " + std::to_string(k.id) + " appears twice in dialog " +
                         std::to_string(d.id));
                d.controls.push_back(k);
            }
        }
        // line_ stands on the 'end' row by now; going back makes a missing count point to the
        // dialog row. Comparing the count with the rows is left to Resolve, which can accept a
        // difference.
        line_ = d.at.line;
        if (d.count < 0)
            Fail("dialog " + std::to_string(d.id) + " declares no control count");
        m_.dialogs.push_back(d);
    }

    // Reads rows until the 'end' that closes this level. A popup calls the method again on its own
    // list, and since both calls share pos_, the outer one goes on behind the popup's 'end'. A
    // menu with one popup thus needs two 'end' rows, the first for the popup.
    void ReadMenuItems(std::vector<MenuItem>& items) {
        while (true) {
            if (pos_ >= lines_.size())
                Fail("menu without its 'end'");
            const Line& l = lines_[pos_++];
            line_ = l.number;
            const std::string& w = Word(l.t, 0);
            if (w == "end") {
                Need(l.t, 1);
                return;
            }
            MenuItem it;
            if (w == "popup") {
                Need(l.t, 2);
                it.popup = true;
                it.text = Text(l.t[1]);
                ReadMenuItems(it.items);
            } else if (w == "item") {
                Need(l.t, 3);
                it.id = Int(l.t[1]);
                it.text = Text(l.t[2]);
            } else if (w == "separator") {
                Need(l.t, 1);
                it.separator = true;
            } else {
                Fail("a menu holds 'popup', 'item' and 'separator' rows, not '" + w + "'");
            }
            items.push_back(it);
        }
    }

    void ReadMenu(const std::vector<Token>& t) {
        Need(t, 2);
        Menu m;
        m.at = {file_, line_};
        m.id = Int(t[1]);
        m.language = Lang();
        ReadMenuItems(m.items);
        m_.menus.push_back(m);
    }

    void ReadBitmap(const std::vector<Token>& t) {
        // bitmap ID WxH DEPTH PICTURE[:param] [cells] [with MASK] "role"     (an image)
        // bitmap ID WxH DEPTH mask IMAGE "role"                             (a mask)
        Bitmap b;
        b.at = {file_, line_};
        if (t.size() < 6)
            Fail("bitmap takes an id, a size, a depth, a picture and a role");
        b.id = Int(t[1]);
        b.language = Lang();
        Size(t[2], b.w, b.h);
        b.depth = Int(t[3]);
        if (b.depth != 1 && b.depth != 4 && b.depth != 8 && b.depth != 24)
            Fail("a bitmap's depth is 1, 4, 8 or 24 bits");
        std::string pic = Word(t, 4);
        // i is the next token to use and must finish on the last one, the role. When the nine
        // tokens end in: cells with 6 "role", cells moves i from 5 to 6 and with moves it to 8;
        // the loop stops there and 8 + 1 equals the size.
        size_t i = 5;
        if (pic == "mask") {
            b.picture = "mask";
            b.of = Int(t[i++]);
        } else {
            auto colon = pic.find(':');
            // Without a colon, find gives npos and substr takes the whole word. Only the first
            // colon splits: a:b:c gives the picture a and the parameter b:c.
            b.picture = pic.substr(0, colon);
            if (colon != std::string::npos)
                b.param = pic.substr(colon + 1);
            while (i + 1 < t.size()) {
                const std::string& w = Word(t, i);
                if (w == "cells") {
                    b.cells = true;
                    ++i;
                } else if (w == "with") {
                    b.mask = Int(t[i + 1]);
                    i += 2;
                } else {
                    Fail("unknown bitmap word '" + w + "'");
                }
            }
        }
        if (i + 1 != t.size())
            Fail("a bitmap row ends with its role in double quotes");
        b.role = Text(t[i]);
        // 16x64 is four cells, while 16x40 leaves 8 and is refused. Size has made b.w at least 1,
        // so the remainder is defined.
        if (b.cells && b.h % b.w)
            Fail("a strip's height is a whole number of square cells");
        m_.bitmaps.push_back(b);
    }

    void ReadIcon(const std::vector<Token>& t) {
        // icon ID PICTURE WxH/DEPTH... "role"
        if (t.size() < 5)
            Fail("icon takes an id, a picture, its images and a role");
        Icon c;
        c.at = {file_, line_};
        c.id = Int(t[1]);
        c.language = Lang();
        c.picture = Word(t, 2);
        // The tokens from the fourth to the one before the role are images, and the length test
        // above ensures at least one. 32x32/4 splits at the slash into 32x32 for Size and 4 for
        // Int.
        for (size_t i = 3; i + 1 < t.size(); ++i) {
            const std::string& w = Word(t, i);
            auto slash = w.find('/');
            if (slash == std::string::npos)
                Fail("an icon image is WIDTHxHEIGHT/DEPTH, not '" + w + "'");
            IconImage im;
            Size(Token{w.substr(0, slash)}, im.w, im.h);
            im.depth = Int(Token{w.substr(slash + 1)});
            if (im.depth != 1 && im.depth != 4 && im.depth != 8)
                Fail("an icon image's depth is 1, 4 or 8 bits");
            c.images.push_back(im);
        }
        c.role = Text(t.back());
        m_.icons.push_back(c);
    }

    void ReadCursor(const std::vector<Token>& t) {
        // cursor ID PICTURE WxH hotspot X Y "role"
        Need(t, 8);
        Cursor c;
        c.at = {file_, line_};
        c.id = Int(t[1]);
        c.language = Lang();
        c.picture = Word(t, 2);
        Size(t[3], c.w, c.h);
        if (Word(t, 4) != "hotspot")
            Fail("a cursor names its hot spot: hotspot X Y");
        c.hotX = Int(t[5]);
        c.hotY = Int(t[6]);
        // Coordinates count from 0, so a 32x32 cursor takes 0 to 31. Int lets -1 through, hence
        // the lower test.
        if (c.hotX >= c.w || c.hotY >= c.h || c.hotX < 0 || c.hotY < 0)
            Fail("the hot spot lies outside the cursor");
        c.role = Text(t[7]);
        m_.cursors.push_back(c);
    }

    void ReadAvi(const std::vector<Token>& t) {
        // avi ID WxH frames N period MICROSECONDS "role"
        Need(t, 8);
        Avi a;
        a.at = {file_, line_};
        a.id = Int(t[1]);
        a.language = Lang();
        Size(t[2], a.w, a.h);
        if (Word(t, 3) != "frames" || Word(t, 5) != "period")
            Fail("an animation is: avi ID WxH frames N period MICROSECONDS \"role\"");
        a.frames = Int(t[4]);
        a.period = Int(t[6]);
        if (a.frames <= 0 || a.period <= 0)
            Fail("an animation needs frames and a period");
        a.role = Text(t[7]);
        m_.avis.push_back(a);
    }

    void ReadVersion(const std::vector<Token>& t) {
        Need(t, 3);
        // The module gathers several sources, so a second record is refused even when it comes
        // from another source.
        if (m_.version)
            Fail("a second version record");
        Version v;
        v.at = {file_, line_};
        v.description = Text(t[1]);
        v.language = Lang();
        std::string s = Word(t, 2);
        int parts = 0;
        std::istringstream in(s);
        std::string p;
        while (std::getline(in, p, '.')) {
            if (parts == 4)
                Fail("a version has four numbers");
            v.v[parts++] = Int(Token{p});
        }
        if (parts != 4)
            Fail("a version has four numbers");
        m_.version = v;
    }

    std::string file_;
    Module& m_;
    std::vector<Line> lines_;
    size_t pos_ = 0;
    int line_ = 0;
    int language_ = 0;
};

// The key is the id together with the language, so string 7 may exist in 0x409 and in 0x407 but
// not twice in one of them. Each call has its own map, so dialog 100 and menu 100 do not clash.
// The map points into items to name the place of the first definition.
template <class T> void Unique(const std::vector<T>& items, const char* what) {
    std::map<std::pair<int, int>, const T*> seen;
    for (const T& i : items) {
        if (i.id < 1 || i.id > 0xFFFF)
            throw SourceError(i.at.file, i.at.line,
                              std::string(what) + " id " + std::to_string(i.id) + " is not in 1 to 65535");
        auto [it, fresh] = seen.emplace(std::make_pair(i.id, i.language), &i);
        if (!fresh)
            throw SourceError(i.at.file, i.at.line,
                              std::string(what) + " " + std::to_string(i.id) +
                                  " is defined twice (first at " + it->second->at.file + ":" +
                                  std::to_string(it->second->at.line) + ")");
    }
}

} // namespace

void ReadSource(const std::string& path, const std::string& text, Module& module) {
    Reader r(path, text, module);
    r.Run();
}

void Resolve(Module& m) {
    Unique(m.dialogs, "dialog");
    Unique(m.menus, "menu");
    Unique(m.bitmaps, "bitmap");
    Unique(m.icons, "icon");
    Unique(m.cursors, "cursor");
    Unique(m.avis, "animation");
    Unique(m.strings, "string");
    // Only the upper bound needs a test: Int has refused anything below -1, and ReadDialog has
    // dealt with duplicates.
    for (const Dialog& d : m.dialogs)
        for (const Control& c : d.controls)
            if (c.id > 0xFFFF)
                throw SourceError(c.at.file, c.at.line,
                                  "control id " + std::to_string(c.id) + " is not in -1 to 65535");

    // Filled in a pass of its own, since a row may name a bitmap that is defined further down or
    // in another source.
    std::map<int, const Bitmap*> byId;
    for (const Bitmap& b : m.bitmaps)
        byId[b.id] = &b;
    for (const Bitmap& b : m.bitmaps) {
        auto fail = [&](const std::string& w) { throw SourceError(b.at.file, b.at.line, w); };
        if (b.picture == "mask") {
            // A mask names the first image it belongs to; further images of the same size may share it.
            auto it = byId.find(b.of);
            // Mask 6 naming image 5 passes only if image 5 says 'with 6'. Image 7 may say 'with 6'
            // as well; the mask row does not mention it, and it is checked in the branch below.
            if (it == byId.end() || it->second->mask != b.id)
                fail("mask " + std::to_string(b.id) + " names image " + std::to_string(b.of) +
                     ", which does not name it as its mask");
        } else if (b.mask) {
            // An image without a mask has 0 in b.mask, which cannot be a real id because Unique
            // has refused ids below 1.
            auto it = byId.find(b.mask);
            if (it == byId.end() || it->second->picture != "mask")
                fail("image " + std::to_string(b.id) + " names mask " + std::to_string(b.mask) +
                     ", which is not a mask");
            if (it->second->w != b.w || it->second->h != b.h)
                fail("image " + std::to_string(b.id) + " differs in size from its mask " +
                     std::to_string(b.mask));
        }
    }
    for (Dialog& d : m.dialogs) {
        // A count that differs from the rows listed passes only with a reason that is not empty:
        // count 5 over four controls is an error, while the same row with a reason text goes on to
        // Layout.
        if (d.count != static_cast<int>(d.controls.size()) && d.countReason.empty())
            throw SourceError(d.at.file, d.at.line,
                              "dialog " + std::to_string(d.id) + " declares " + std::to_string(d.count) +
                                  " controls but lists " + std::to_string(d.controls.size()) +
                                  " (give the reason on the count row)");
        Layout(d);
    }
}

} // namespace rsc
