/*
 * Compiles a line-based text of constraint rules into a little-endian binary table, and prints
 * such a table back as text. When compiling, Lex splits a line into tokens, ParseTable checks them
 * and fills a Table, ExprParser turns a condition into postfix form, and Write lays the Table out
 * once parsing has succeeded. Dump goes the other way: it walks the arrays with running positions,
 * rebuilds a Rule at a time and has Infix restore the condition, with warnings for content it
 * cannot print. Both directions share the kind, action and compare tables, so their codes and
 * names must stay unique.
 */
#include "constraints.hpp"

#include <cctype>
#include <cstring>
#include <map>
#include <sstream>

namespace xpdc::cst {
namespace {

// ---- Lexing -----------------------------------------------------------------------------------------------
enum class Tk { Word, Quoted, Op, Open, Close };

// One token of a line. The type matters beyond the text: a quoted "AND" or "end" is a plain name,
// while the same bare word is a keyword.
struct Tok {
    Tk type = Tk::Word;
    std::string text; // word, raw quoted content, or operator
};

bool IsOpChar(char c) {
    return c == '=' || c == '!' || c == '<' || c == '>';
}

// Splits one line into tokens, replacing what out held. A blank or comment line succeeds with no
// tokens. A colon does not end a word, so 'item=A:1' gives the word item, the operator = and the
// word A:1.
bool Lex(const std::string& line, std::vector<Tok>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
            continue;
        }
        // Reached only between tokens, so a '#' inside quotes stays part of the text. A bare word
        // also stops at '#', which then starts a comment here.
        if (c == '#')
            break;
        Tok t;
        if (c == '"') {
            t.type = Tk::Quoted;
            i++;
            while (i < line.size() && line[i] != '"') {
                // A backslash is kept together with the character after it, so \" does not close
                // the text. The raw pair stays in the token and goes to DecodeText later, through
                // Units or Bytes.
                if (line[i] == '\\' && i + 1 < line.size())
                    t.text += line[i++];
                t.text += line[i++];
            }
            if (i >= line.size()) {
                error = "a quoted text is not closed";
                return false;
            }
            i++;
        } else if (c == '(' || c == ')') {
            t.type = c == '(' ? Tk::Open : Tk::Close;
            t.text = std::string(1, c);
            i++;
        } else if (IsOpChar(c)) {
            t.type = Tk::Op;
            t.text = std::string(1, c);
            i++;
            // '!', '<' and '>' may take a following '=', but '=' itself never does. So '=='
            // becomes two '=' tokens, and the second one is refused where a name is expected.
            if (i < line.size() && line[i] == '=' && c != '=')
                t.text += line[i++];
            if (t.text == "!") {
                error = "'!' stands only in '!='";
                return false;
            }
        } else {
            // The first character has already failed these same tests, so at least one is consumed
            // and the outer loop always moves on.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"' && line[i] != '(' && line[i] != ')' && !IsOpChar(line[i]) && line[i] != '#')
                t.text += line[i++];
        }
        out.push_back(t);
    }
    return true;
}

// The cast to unsigned char is needed because tolower is undefined for negative char values other
// than EOF.
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A word or quoted text as UTF-16 units.
bool Units(const Tok& t, std::u16string& units, std::string& error) {
    // Operators and parentheses are refused here, so callers may pass the token at hand without
    // checking its type first.
    if (t.type != Tk::Word && t.type != Tk::Quoted) {
        error = "expected a name, found '" + t.text + "'";
        return false;
    }
    std::string bytes;
    units.clear();
    // An empty quoted text is a valid empty name, the way to write "no option". It is settled here
    // and never reaches DecodeText.
    if (t.type == Tk::Quoted && t.text.empty())
        return true;
    return DecodeText(t.text, true, bytes, units, error);
}

// The byte counterpart of Units, used for the version key and value, which are stored as bytes and
// not as UTF-16 units. It takes the same token types and treats an empty quoted text the same way.
bool Bytes(const Tok& t, std::string& bytes, std::string& error) {
    if (t.type != Tk::Word && t.type != Tk::Quoted) {
        error = "expected a name, found '" + t.text + "'";
        return false;
    }
    std::u16string units;
    bytes.clear();
    if (t.type == Tk::Quoted && t.text.empty())
        return true;
    return DecodeText(t.text, false, bytes, units, error);
}

// Reads a whole decimal number with an optional minus sign and succeeds only within lo..hi. An
// empty text, a lone '-', a '+' or any other non-digit fails. When the number is well formed but
// out of range, out has still been written, so use it only on success.
bool ParseNumber(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    if (s.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-') {
        neg = true;
        i = 1;
    }
    if (i >= s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); i++) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        v = v * 10 + (s[i] - '0');
        // Stopping above 2^40 keeps v * 10 far from overflowing 64 bits, however many digits
        // follow.
        if (v > (int64_t{1} << 40))
            return false;
    }
    out = neg ? -v : v;
    return out >= lo && out <= hi;
}

// ---- The compiled form ------------------------------------------------------------------------------------
struct Cond {
    std::u16string keyword, option;
    uint32_t compare = 0;
};

// One rule as parsed or as read back from the binary. The tokens are a postfix list in which a
// plain number is an index into this rule's own conds, so the two lists must be filled and cleared
// together. A rule without a 'when' leaves both empty.
struct Rule {
    // Source line of the 'rule' statement, used to report a missing 'end'. It is not written to
    // the binary.
    int line = 0;
    uint32_t kind = 0;
    Cond item, target;
    std::vector<Cond> conds;
    std::vector<uint32_t> tokens;
    std::vector<std::pair<uint32_t, int32_t>> actions;
    // Set even when the condition turns out to be faulty, so a second 'when' is still reported as
    // a repeat.
    bool hasWhen = false;
};

struct Table {
    std::string verKey, verValue;
    std::vector<Rule> rules;
};

// Maps a kind's stored code to its source name. The parser takes either the name in any case or
// the code in decimal; Dump prints the name.
struct KindName {
    uint32_t code;
    const char* name;
};
constexpr KindName kKinds[] = {
    {kKindForce, "force"}, {kKindExclude, "exclude"}, {kKindTip, "tip"}, {kKindKeep, "keep"}};

// Maps an action's stored code to its statement word. hasArg decides both whether the parser
// demands a number and whether Dump prints one.
struct ActionName {
    uint32_t code;
    const char* name;
    bool hasArg;
};
constexpr ActionName kActions[] = {{1028, "disable", false},
                                   {1029, "change", true},
                                   {1030, "warn", true},
                                   {1031, "tip", true},
                                   {1032, "gate", false}};

struct CompareName {
    uint32_t code;
    const char* op;
};
// The codes the parser can produce. CompareOp also reads 1012 and 1014, which are left out here so
// that '<=' and '>=' each compile to one code.
constexpr CompareName kCompares[] = {{1005, "="}, {1006, "!="}, {1009, "<"},
                                     {1010, ">"}, {1011, "<="}, {1013, ">="}};

// A numeric option text with a decimal point: the engine compares whole numbers only.
bool HasDecimalPoint(const std::u16string& s) {
    // True for '1.5', '-.5' and '1.', which have a digit and exactly one point. False for '1.2.3',
    // where the second point fails the test, and for '.', which has no digit.
    size_t i = 0;
    if (!s.empty() && s[0] == u'-')
        i = 1;
    bool digit = false, point = false;
    for (; i < s.size(); i++) {
        if (s[i] >= u'0' && s[i] <= u'9')
            digit = true;
        else if (s[i] == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digit && point;
}

// "KEYWORD[:OPTION]".
bool SplitPair(const Tok& t, Cond& c, std::string& error) {
    std::u16string units;
    if (!Units(t, units, error))
        return false;
    // Only the first colon splits, so 'A:B:C' gives the keyword A and the option B:C. Without a
    // colon, substr with npos takes the whole text as keyword. The split follows decoding, so a
    // colon within quotes counts too.
    size_t colon = units.find(u':');
    c.keyword = units.substr(0, colon);
    c.option = colon == std::u16string::npos ? u"" : units.substr(colon + 1);
    return true;
}

// Keeps a name to 31 units because the binary field holds 32 and needs a zero at the end. what is
// the subject of the error message, such as "a keyword".
bool CheckName(const std::u16string& s, const char* what, std::string& error) {
    if (s.size() > 31) {
        error = std::string(what) + " has more than 31 characters";
        return false;
    }
    if (HasDecimalPoint(s)) {
        error = std::string(what) +
                " has a decimal digit: numeric settings hold whole numbers, write the value "
                "without a point";
        return false;
    }
    return true;
}

// Infix to postfix: expr = term {OR term}; term = factor {AND factor}; factor = (expr) | KEY OP OPTION.
class ExprParser {
public:
    // Keeps references to the token list and the rule, so both must outlive the parser. at is the
    // first token of the condition, just after 'when'.
    ExprParser(const std::vector<Tok>& toks, size_t at, Rule& rule) : toks_(toks), at_(at), rule_(rule) {}

    // Parses the whole rest of the line; a leftover token, such as the ')' in 'a = 1 )', is an
    // error. On failure the rule may already hold some conditions and tokens, which the caller has
    // to clear. The end token is also left to the caller.
    bool Run(std::string& error) {
        if (!Expr(error))
            return false;
        if (at_ != toks_.size()) {
            error = "unexpected '" + toks_[at_].text + "' in the condition";
            return false;
        }
        return true;
    }

private:
    bool IsWord(const char* w) const {
        return at_ < toks_.size() && toks_[at_].type == Tk::Word && toks_[at_].text == w;
    }
    // Pushes the operator after its right operand, which makes a chain group to the left: 'a = 1
    // OR b = 2 OR c = 3' becomes 0 1 OR 2 OR.
    bool Expr(std::string& error) {
        if (!Term(error))
            return false;
        while (IsWord("OR")) {
            at_++;
            if (!Term(error))
                return false;
            rule_.tokens.push_back(kTokenOr);
        }
        return true;
    }
    // Sits between Expr and Factor, so AND binds tighter than OR: 'a = 1 OR b = 2 AND c = 3'
    // becomes 0 1 2 AND OR. With parentheses around the OR part it becomes 0 1 OR 2 AND.
    bool Term(std::string& error) {
        if (!Factor(error))
            return false;
        while (IsWord("AND")) {
            at_++;
            if (!Factor(error))
                return false;
            rule_.tokens.push_back(kTokenAnd);
        }
        return true;
    }
    // Reads one comparison or a parenthesised expression. Parentheses leave no token of their own;
    // they only change the order in which operators are pushed.
    bool Factor(std::string& error) {
        if (at_ >= toks_.size()) {
            error = "the condition ends too early";
            return false;
        }
        if (toks_[at_].type == Tk::Open) {
            at_++;
            if (!Expr(error))
                return false;
            if (at_ >= toks_.size() || toks_[at_].type != Tk::Close) {
                error = "a '(' is not closed";
                return false;
            }
            at_++;
            return true;
        }
        // Without this test a misplaced bare AND or OR would be taken for a keyword. In quotes it
        // is accepted as one.
        if (IsWord("AND") || IsWord("OR")) {
            error = "'" + toks_[at_].text + "' needs a condition before it";
            return false;
        }
        Cond c;
        if (!Units(toks_[at_], c.keyword, error))
            return false;
        at_++;
        if (c.keyword.empty()) {
            error = "a condition needs a keyword";
            return false;
        }
        if (at_ >= toks_.size() || toks_[at_].type != Tk::Op) {
            error = "expected a compare operator (= != < > <= >=) after the keyword";
            return false;
        }
        // Lex can produce just the six operators listed in kCompares, so a match is always found
        // and compare never stays 0.
        for (const CompareName& k : kCompares)
            if (toks_[at_].text == k.op)
                c.compare = k.code;
        at_++;
        // A bare AND or OR here means the option was left out, as in 'a = AND b = 1'. An option
        // really named AND has to be quoted.
        if (at_ >= toks_.size() || (toks_[at_].type != Tk::Word && toks_[at_].type != Tk::Quoted) ||
            (toks_[at_].type == Tk::Word && (toks_[at_].text == "AND" || toks_[at_].text == "OR"))) {
            error = "expected an option after the operator (\"\" for none)";
            return false;
        }
        if (!Units(toks_[at_], c.option, error))
            return false;
        at_++;
        if (!CheckName(c.keyword, "a keyword", error) || !CheckName(c.option, "an option", error))
            return false;
        // The rule record stores the count in a single byte, so a 256th condition would wrap to 0.
        if (rule_.conds.size() >= static_cast<size_t>(kMaxPerRule)) {
            error = "a rule has at most 255 conditions";
            return false;
        }
        // The index must be taken before the push. It numbers conditions in reading order, the
        // order Infix relies on.
        rule_.tokens.push_back(static_cast<uint32_t>(rule_.conds.size()));
        rule_.conds.push_back(c);
        return true;
    }

    const std::vector<Tok>& toks_;
    size_t at_;
    Rule& rule_;
};

// Largest stack depth of a postfix list; -1 when it underflows or does not leave one value.
int PostfixDepth(const std::vector<uint32_t>& tokens) {
    int depth = 0, most = 0;
    for (uint32_t t : tokens) {
        if (t == kTokenEnd)
            return depth == 1 ? most : -1;
        if (t == kTokenAnd || t == kTokenOr) {
            if (depth < 2)
                return -1;
            depth--;
        } else {
            depth++;
            most = std::max(most, depth);
        }
    }
    // No end token was met, so the list counts as malformed.
    return -1;
}

// Reads the source line by line into table. Apart from a wrong first statement, an error is
// recorded and reading goes on, so one run can report many. The table is fit for Write only when
// this returns true, because some limits are reported after the value has been stored.
bool ParseTable(const std::string& text, Table& table, Diagnostics& diag) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool sawHeader = false, sawVersion = false;
    // The rule whose body is being read, or null between rules. It points into table.rules and
    // stays valid because a rule is appended only while it is null.
    Rule* open = nullptr;
    uint32_t lastKind = 0;
    int lastKindLine = 0;
    std::vector<Tok> toks;
    while (std::getline(in, line)) {
        lineNo++;
        // Removes a UTF-8 byte order mark, which would otherwise stick to the first word and hide
        // the header.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        std::string error;
        if (!Lex(line, toks, error)) {
            diag.Error(lineNo, error);
            continue;
        }
        if (toks.empty())
            continue;
        // Empty when the line starts with a quoted text, operator or parenthesis, so a quoted
        // "end" does not act as a statement. The messages below then fall back on the raw token
        // text.
        const std::string& word = toks[0].type == Tk::Word ? toks[0].text : std::string();
        if (!sawHeader) {
            if (word != "xpd" || toks.size() != 2 || toks[1].text != "constraints") {
                diag.Error(lineNo, "the first statement must be 'xpd constraints'");
                return false;
            }
            sawHeader = true;
            continue;
        }
        // Inside a rule every line is handled here, so a 'rule' or 'version' before the 'end' is
        // reported as an unknown statement.
        if (open != nullptr) {
            Rule& r = *open;
            if (word == "end" && toks.size() == 1) {
                open = nullptr;
                continue;
            }
            if (word == "when") {
                if (r.hasWhen) {
                    diag.Error(lineNo, "a rule has one 'when'; join the conditions with AND and OR");
                    continue;
                }
                r.hasWhen = true;
                ExprParser p(toks, 1, r);
                if (!p.Run(error)) {
                    diag.Error(lineNo, error);
                    // Drops what the parser stored before it failed, so conditions and tokens stay
                    // in step.
                    r.conds.clear();
                    r.tokens.clear();
                    continue;
                }
                r.tokens.push_back(kTokenEnd);
                int depth = PostfixDepth(r.tokens);
                // PostfixDepth cannot return -1 here, since a successful parse yields one
                // well-formed expression. Only too deep a nesting is left to catch.
                if (depth > kMaxDepth)
                    diag.Error(lineNo, "the condition nests " + std::to_string(depth) +
                                           " values deep; the engine evaluates at most 20");
                continue;
            }
            const ActionName* action = nullptr;
            for (const ActionName& a : kActions)
                if (word == a.name)
                    action = &a;
            if (action == nullptr) {
                diag.Error(lineNo, "unknown statement '" + (word.empty() ? toks[0].text : word) +
                                       "' in a rule (when, disable, change, warn, tip, gate, end)");
                continue;
            }
            int64_t arg = 0;
            if (action->hasArg) {
                if (toks.size() != 2 || toks[1].type != Tk::Word ||
                    !ParseNumber(toks[1].text, 0, kMaxMessage, arg)) {
                    diag.Error(lineNo,
                               std::string("'") + action->name + "' takes one entry number from 0 to 998");
                    continue;
                }
            } else if (toks.size() != 1) {
                diag.Error(lineNo, std::string("'") + action->name + "' takes no argument");
                continue;
            }
            // Like the condition count, the action count is stored in one byte.
            if (r.actions.size() >= static_cast<size_t>(kMaxPerRule)) {
                diag.Error(lineNo, "a rule has at most 255 actions");
                continue;
            }
            r.actions.emplace_back(action->code, static_cast<int32_t>(arg));
            continue;
        }
        if (word == "version") {
            if (sawVersion) {
                diag.Error(lineNo, "the version is given once");
                continue;
            }
            // Set before the checks, so a faulty version line still counts as the one allowed.
            sawVersion = true;
            // With a wrong token count Bytes is not called and error stays empty, which selects
            // the usage message. Otherwise error holds the decoding failure.
            if (toks.size() != 3 || !Bytes(toks[1], table.verKey, error) ||
                !Bytes(toks[2], table.verValue, error)) {
                diag.Error(lineNo, error.empty() ? "write: version KEY \"VALUE\"" : error);
                continue;
            }
            // The key field has 64 bytes and the text field 128, each with room for a closing
            // zero. Write copies by length alone and depends on these two limits.
            if (table.verKey.size() > 63)
                diag.Error(lineNo, "the version key has more than 63 characters");
            if (table.verValue.size() > 127)
                diag.Error(lineNo, "the version text has more than 127 characters");
            continue;
        }
        if (word == "rule") {
            table.rules.emplace_back();
            Rule& r = table.rules.back();
            r.line = lineNo;
            // Opened before the header is checked, so the body of a faulty rule is still read up
            // to its 'end' and does not set off an error for each line.
            open = &r;
            if (toks.size() < 2 || toks[1].type != Tk::Word) {
                diag.Error(lineNo, "write: rule KIND [item=KEYWORD[:OPTION]] [target=KEYWORD[:OPTION]]");
                continue;
            }
            for (const KindName& k : kKinds)
                if (EqualsNoCase(toks[1].text, k.name) || toks[1].text == std::to_string(k.code))
                    r.kind = k.code;
            if (r.kind == 0) {
                diag.Error(lineNo, "unknown rule kind '" + toks[1].text + "' (force, exclude, tip, keep)");
                continue;
            }
            // Kinds may only stay the same or rise. After an error the lower kind becomes the new
            // reference below, so the rules that follow it are measured against that one.
            if (r.kind < lastKind)
                diag.Error(lineNo,
                           "a rule of kind " + std::to_string(r.kind) + " after kind " +
                               std::to_string(lastKind) + " (line " + std::to_string(lastKindLine) +
                               "): the rules of one kind form one run, in the order force, exclude, tip, "
                               "keep");
            if (r.kind != lastKind) {
                lastKind = r.kind;
                lastKindLine = lineNo;
            }
            bool haveItem = false, haveTarget = false;
            // A field is three tokens, name, '=' and value, whether or not blanks surround the
            // '='. The two flags allow item and target in either order, but each only once.
            for (size_t k = 2; k < toks.size(); k += 3) {
                if (k + 2 >= toks.size() || toks[k].type != Tk::Word || toks[k + 1].type != Tk::Op ||
                    toks[k + 1].text != "=") {
                    diag.Error(lineNo, "expected item=KEYWORD[:OPTION] or target=KEYWORD[:OPTION]");
                    break;
                }
                bool isItem = toks[k].text == "item";
                if ((!isItem && toks[k].text != "target") || (isItem ? haveItem : haveTarget)) {
                    diag.Error(lineNo, "unknown or repeated field '" + toks[k].text + "'");
                    break;
                }
                (isItem ? haveItem : haveTarget) = true;
                Cond& c = isItem ? r.item : r.target;
                if (!SplitPair(toks[k + 2], c, error) || !CheckName(c.keyword, "a keyword", error) ||
                    !CheckName(c.option, "an option", error)) {
                    diag.Error(lineNo, error);
                    break;
                }
            }
            continue;
        }
        diag.Error(lineNo,
                   "unknown statement '" + (word.empty() ? toks[0].text : word) + "' (version, rule)");
    }
    if (!sawHeader)
        diag.Error(lineNo == 0 ? 1 : lineNo, "the first statement must be 'xpd constraints'");
    if (open != nullptr)
        diag.Error(open->line, "this rule has no 'end'");
    return !diag.Failed();
}

// ---- Writing ----------------------------------------------------------------------------------------------
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes no terminator; the buffer is zero-filled beforehand, so a name of up to 31 units ends in
// a zero by itself.
void PutUnits(std::vector<uint8_t>& b, size_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size() && i < 32; i++) {
        b[at + 2 * i] = static_cast<uint8_t>(s[i]);
        b[at + 2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
    }
}

// A block is 64 bytes of keyword, 64 of option and 4 of compare code, 132 in all. Conditions,
// items and targets share this form.
void PutCond(std::vector<uint8_t>& b, size_t at, const Cond& c) {
    PutUnits(b, at, c.keyword);
    PutUnits(b, at + 64, c.option);
    Put32(b, at + 128, c.compare);
}

// Lays out the header, then the rules, conditions, tokens and actions, one array right after the
// other. Expects a table that ParseTable accepted, because names and counts are not checked again.
// A rule record holds counts but no start positions, so the shared arrays must be filled in rule
// order.
std::vector<uint8_t> Write(const Table& t) {
    size_t nConds = 0, nTokens = 0, nActions = 0;
    for (const Rule& r : t.rules) {
        nConds += r.conds.size();
        nTokens += r.tokens.size();
        nActions += r.actions.size();
    }
    const size_t rulesAt = kHeaderSize;
    const size_t condsAt = rulesAt + t.rules.size() * kRuleSize;
    const size_t tokensAt = condsAt + nConds * kCondSize;
    const size_t actionsAt = tokensAt + nTokens * 4;
    // The zero fill is part of the format: it ends the texts and leaves the header words at 8, 20,
    // 32 and 44, as well as the unused bytes of a rule record, at zero.
    std::vector<uint8_t> b(actionsAt + nActions * kActionSize, 0);
    Put32(b, 0, static_cast<uint32_t>(t.rules.size()));
    Put32(b, 4, static_cast<uint32_t>(rulesAt));
    Put32(b, 12, static_cast<uint32_t>(nConds));
    Put32(b, 16, static_cast<uint32_t>(condsAt));
    Put32(b, 24, static_cast<uint32_t>(nTokens));
    Put32(b, 28, static_cast<uint32_t>(tokensAt));
    Put32(b, 36, static_cast<uint32_t>(nActions));
    Put32(b, 40, static_cast<uint32_t>(actionsAt));
    std::memcpy(&b[48], t.verKey.data(), t.verKey.size());
    std::memcpy(&b[112], t.verValue.data(), t.verValue.size());
    // Write positions in the three shared arrays. They run on from rule to rule and are never
    // reset.
    size_t c = condsAt, k = tokensAt, a = actionsAt;
    for (size_t i = 0; i < t.rules.size(); i++) {
        const Rule& r = t.rules[i];
        size_t at = rulesAt + i * kRuleSize;
        Put32(b, at, r.kind);
        b[at + 4] = static_cast<uint8_t>(r.conds.size());
        // The count includes the end token, so two conditions joined by AND give 4; a rule without
        // a 'when' gives 0.
        Put32(b, at + 12, static_cast<uint32_t>(r.tokens.size()));
        Cond item = r.item, target = r.target;
        item.compare = target.compare = 0;
        // The item block fills bytes 20 to 151 and the target block 152 to 283, which puts the
        // action count at 284.
        PutCond(b, at + 20, item);
        PutCond(b, at + 152, target);
        b[at + 284] = static_cast<uint8_t>(r.actions.size());
        for (const Cond& cond : r.conds) {
            PutCond(b, c, cond);
            c += kCondSize;
        }
        for (uint32_t tok : r.tokens) {
            Put32(b, k, tok);
            k += 4;
        }
        for (const auto& [code, arg] : r.actions) {
            Put32(b, a, code);
            Put32(b, a + 4, static_cast<uint32_t>(arg));
            a += kActionSize;
        }
    }
    return b;
}

// ---- Dumping ----------------------------------------------------------------------------------------------
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size())
        return 0;
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Reads a 32-unit field up to its first zero. A field with no zero gives all 32 units, and the end
// of the data stops the loop as well.
std::u16string GetUnits(const std::vector<uint8_t>& b, size_t at) {
    std::u16string s;
    for (size_t i = 0; i < 32 && at + 2 * i + 1 < b.size(); i++) {
        char16_t u = static_cast<char16_t>(b[at + 2 * i] | b[at + 2 * i + 1] << 8);
        if (u == 0)
            break;
        s += u;
    }
    return s;
}

std::string GetChars(const std::vector<uint8_t>& b, size_t at, size_t width) {
    std::string s;
    for (size_t i = 0; i < width && at + i < b.size() && b[at + i] != 0; i++)
        s += static_cast<char>(b[at + i]);
    return s;
}

// Tells whether a name can be printed without quotes and still be read back as one word. Blanks,
// quotes, parentheses, '#', backslash and the operator characters are not on the list, and AND and
// OR would be taken for operators.
bool IsBare(const std::u16string& s) {
    if (s.empty())
        return false;
    for (char16_t c : s)
        if (!(c < 0x80 && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
                           c == '+' || c == '/' || c == ':' || c == '%' || c == ',' || c == '*' || c == '&' ||
                           c == '$' || c == '?' || c == '@')))
            return false;
    return s != u"AND" && s != u"OR";
}

std::string Name(const std::u16string& s) {
    // The narrowing copy loses nothing, since a bare name is pure ASCII.
    return IsBare(s) ? std::string(s.begin(), s.end()) : QuoteUnits(s);
}

// Joins both halves before quoting, because the parser expects them in a single token, which
// SplitPair cuts at the first colon.
std::string Pair(const Cond& c) {
    std::u16string s = c.keyword;
    if (!c.option.empty())
        s += u":" + c.option;
    return Name(s);
}

// Also accepts 1012 and 1014 as '<=' and '>=', which compile back to 1011 and 1013; Dump warns
// about that change. Null means the code has no operator in the source.
const char* CompareOp(uint32_t code) {
    for (const CompareName& k : kCompares)
        if (k.code == code)
            return k.op;
    if (code == 1012)
        return "<=";
    if (code == 1014)
        return ">=";
    return nullptr;
}

// The infix form of a rule's tokens; empty with a warning when the tokens are not one this source can say.
std::string Infix(const Rule& r, std::string& why) {
    struct Part {
        std::string text;
        int prec; // 3 condition or parenthesised, 2 AND, 1 OR
    };
    std::vector<Part> stack;
    // The condition expected next. The source numbers conditions in reading order, so a list that
    // names them in another order, or twice, could not be reproduced.
    uint32_t next = 0;
    for (size_t i = 0; i < r.tokens.size(); i++) {
        uint32_t t = r.tokens[i];
        if (t == kTokenEnd) {
            // The end token must come last, leave exactly one value and follow the use of every
            // condition; otherwise the text would lose part of the rule.
            if (stack.size() != 1 || i + 1 != r.tokens.size() || next != r.conds.size()) {
                why = "its token list is not one expression over its conditions in order";
                return {};
            }
            return stack[0].text;
        }
        if (t == kTokenAnd || t == kTokenOr) {
            if (stack.size() < 2) {
                why = "its token list pops more values than it pushed";
                return {};
            }
            Part right = stack.back();
            stack.pop_back();
            Part left = stack.back();
            stack.pop_back();
            int prec = t == kTokenAnd ? 2 : 1;
            std::string l = left.prec < prec ? "( " + left.text + " )" : left.text;
            // The left side needs parentheses only when it binds less tightly, the right side also
            // when it binds equally, because the parser groups to the left. So 0 1 2 AND AND
            // prints as a AND ( b AND c ); without the parentheses it would read back as 0 1 AND 2
            // AND.
            std::string rt = right.prec <= prec ? "( " + right.text + " )" : right.text;
            stack.push_back({l + (t == kTokenAnd ? " AND " : " OR ") + rt, prec});
            continue;
        }
        if (t != next || t >= r.conds.size()) {
            why = "its token list names condition " + std::to_string(t) + " out of order";
            return {};
        }
        next++;
        const Cond& c = r.conds[t];
        const char* op = CompareOp(c.compare);
        if (op == nullptr) {
            why = "condition " + std::to_string(t) + " has the compare code " + std::to_string(c.compare);
            return {};
        }
        stack.push_back({Name(c.keyword) + " " + op + " " + (c.option.empty() ? "\"\"" : Name(c.option)), 3});
    }
    why = "its token list has no end token";
    return {};
}

} // namespace

// Decides by the first line that holds any token, skipping blank and comment lines. A line that
// cannot be split, or a text with no tokens at all, gives false.
bool IsConstraintSource(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::vector<Tok> toks;
    std::string error;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        first = false;
        if (!Lex(line, toks, error))
            return false;
        if (toks.empty())
            continue;
        return toks.size() == 2 && toks[0].text == "xpd" && toks[1].text == "constraints";
    }
    return false;
}

// Writes to out only on success; after an error it keeps its earlier content and the reasons are
// in diag.
bool Compile(const std::string& text, std::vector<uint8_t>& out, Diagnostics& diag) {
    Table t;
    if (!ParseTable(text, t, diag))
        return false;
    out = Write(t);
    return true;
}

// Always returns text, if only the opening statement. Problems go to warnings, and printing stops
// where the rest of the data cannot be located.
std::string Dump(const std::vector<uint8_t>& b, std::vector<std::string>& warnings) {
    std::ostringstream o;
    o << "xpd constraints\n";
    if (b.size() < kHeaderSize) {
        warnings.push_back("the file is shorter than its 240-byte header");
        return o.str();
    }
    std::string key = GetChars(b, 48, 64), value = GetChars(b, 112, 128);
    if (!key.empty() || !value.empty())
        o << "version " << (key.empty() ? "\"\"" : KeyToken(key)) << " " << QuoteBytes(value) << "\n";
    // Write leaves these four words at zero, and the source has no statement for them.
    for (size_t at : {8u, 20u, 32u, 44u})
        if (Get32(b, at) != 0)
            warnings.push_back("the header word at " + std::to_string(at) + " is not zero; it is not kept");
    int32_t nRules = static_cast<int32_t>(Get32(b, 0));
    int32_t counts[3] = {static_cast<int32_t>(Get32(b, 12)), static_cast<int32_t>(Get32(b, 24)),
                         static_cast<int32_t>(Get32(b, 36))};
    uint32_t offsets[4] = {Get32(b, 4), Get32(b, 16), Get32(b, 28), Get32(b, 40)};
    const uint64_t sizes[4] = {kRuleSize, kCondSize, 4, kActionSize};
    if (nRules < 0 || counts[0] < 0 || counts[1] < 0 || counts[2] < 0) {
        warnings.push_back("a count is negative: the engine takes the empty rule set");
        return o.str();
    }
    const int64_t all[4] = {nRules, counts[0], counts[1], counts[2]};
    // The sum is done in 64 bits, so a 32-bit offset plus a large count cannot wrap around and
    // pass. An empty array is not checked, as its offset is never used. The direct indexing of
    // rule records below depends on this test.
    for (int i = 0; i < 4; i++)
        if (all[i] > 0 && uint64_t{offsets[i]} + uint64_t(all[i]) * sizes[i] > b.size()) {
            warnings.push_back("an array runs past the end of the file: the engine takes the empty rule set");
            return o.str();
        }
    // Read positions in the shared arrays, matching those in Write. They must move on by each
    // rule's counts, or all later rules would pick up the wrong entries.
    size_t c = 0, k = 0, a = 0;
    uint32_t lastKind = 0;
    for (int32_t i = 0; i < nRules; i++) {
        size_t at = offsets[0] + size_t(i) * kRuleSize;
        Rule r;
        r.kind = Get32(b, at);
        size_t nc = b[at + 4], na = b[at + 284];
        int32_t nt = static_cast<int32_t>(Get32(b, at + 12));
        // Checked before anything is read from the shared arrays. A rule that fails leaves no way
        // to tell where the next one's entries start, so the loop ends.
        if (nt < 0 || c + nc > size_t(counts[0]) || k + size_t(nt) > size_t(counts[1]) ||
            a + na > size_t(counts[2])) {
            warnings.push_back("rule " + std::to_string(i) +
                               " runs past its arrays: the engine takes the empty "
                               "rule set");
            break;
        }
        r.item = {GetUnits(b, at + 20), GetUnits(b, at + 84), Get32(b, at + 148)};
        r.target = {GetUnits(b, at + 152), GetUnits(b, at + 216), Get32(b, at + 280)};
        for (size_t j = 0; j < nc; j++, c++) {
            size_t p = offsets[1] + c * kCondSize;
            r.conds.push_back({GetUnits(b, p), GetUnits(b, p + 64), Get32(b, p + 128)});
        }
        for (int32_t j = 0; j < nt; j++, k++)
            r.tokens.push_back(Get32(b, offsets[2] + k * 4));
        for (size_t j = 0; j < na; j++, a++)
            r.actions.emplace_back(Get32(b, offsets[3] + a * kActionSize),
                                   static_cast<int32_t>(Get32(b, offsets[3] + a * kActionSize + 4)));
        const char* kind = nullptr;
        for (const KindName& kn : kKinds)
            if (kn.code == r.kind)
                kind = kn.name;
        std::string tag = "rule " + std::to_string(i);
        if (kind == nullptr) {
            warnings.push_back(tag + " has the kind " + std::to_string(r.kind) +
                               ": the engine takes no rule from here on; the rest is not printed");
            break;
        }
        if (r.kind < lastKind)
            warnings.push_back(tag + " is a second run of its kind; the engine keeps only the later run");
        lastKind = r.kind;
        // The text has one spelling for both codes: 1012 prints as '<=' and would compile to 1011,
        // one less, and 1014 likewise to 1013.
        for (const Cond& cond : r.conds)
            if (cond.compare == 1012 || cond.compare == 1014)
                warnings.push_back(tag + ": the compare code " + std::to_string(cond.compare) +
                                   " is written as " + std::to_string(cond.compare - 1));
        if (r.item.compare != 0 || r.target.compare != 0)
            warnings.push_back(tag + ": the compare words of the item and target blocks are not kept");
        o << "\nrule " << kind;
        if (!r.item.keyword.empty() || !r.item.option.empty())
            o << " item=" << Pair(r.item);
        if (!r.target.keyword.empty() || !r.target.option.empty())
            o << " target=" << Pair(r.target);
        o << "\n";
        // Conditions without tokens are handed to Infix too, which reports the missing end token,
        // so they are not dropped silently.
        if (!r.conds.empty() || !r.tokens.empty()) {
            std::string why;
            std::string infix = Infix(r, why);
            // A successful Infix never returns an empty text, so empty always means that why is
            // set. The rule is still printed, without its 'when'.
            if (infix.empty())
                warnings.push_back(tag + ": " + why + "; its condition is not printed");
            else
                o << "  when " << infix << "\n";
        }
        for (const auto& [code, arg] : r.actions) {
            const ActionName* an = nullptr;
            for (const ActionName& x : kActions)
                if (x.code == code)
                    an = &x;
            if (an == nullptr) {
                warnings.push_back(tag + " has the action code " + std::to_string(code) +
                                   "; it is not printed");
                continue;
            }
            o << "  " << an->name;
            if (an->hasArg)
                o << " " << arg;
            else if (arg != 0)
                warnings.push_back(tag + ": the argument of '" + an->name + "' is not kept");
            o << "\n";
        }
        o << "end\n";
    }
    return o.str();
}

} // namespace xpdc::cst
