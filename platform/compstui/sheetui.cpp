// CommonPropertySheetUIW: a tree of handles (callbacks that add pages, groups, pages), the ComPropSheet
// functions the callbacks call on it, and one property sheet over the tree's pages.
#include <compstui.h>
#include <prsht.h>

#include "optitems.hpp"

#include <winplat/compstui.hpp>
#include <winplat/propsheet.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace winplat::compstui {

HICON PrinterIcon(int cx, int cy);

enum class Kind { Root, Callback, Group, Page };

struct Session;

// The address of a Node is the handle that callbacks get and pass back. Nodes are made by NewNode
// and freed by DestroySubtree, except the root, which is a member of its Session.
struct Node {
    Kind kind = Kind::Group;
    Node* parent = nullptr;
    std::vector<Node*> children;
    Session* session = nullptr;
    // Callbacks.
    PFNPROPSHEETUI pfn = nullptr;
    // Kept for the node's whole life, so what the callback leaves in it, such as Result, is still
    // there at the next call.
    PROPSHEETUI_INFO info{};
    // Set once INIT has succeeded; DestroySubtree sends DESTROY only when it is set.
    bool initialised = false;
    // Pages.
    HPROPSHEETPAGE page = nullptr;
    // Owns the text that the page record's pszTitle points to after CPSFUNC_SET_PSUIPAGE_TITLEW.
    std::u16string title;
    // Groups made from a COMPROPSHEETUI.
    std::shared_ptr<OptItems> optItems;
    bool ignoreApply = false;
};

// The state of one CommonPropertySheetUIW call. It lives on that call's stack and every node
// points to it, so the nodes must be gone before the call returns.
struct Session {
    Node root;
    HWND owner = nullptr;
    HWND sheet = nullptr;
    // DestroySubtree clears this when the page's node goes, so it does not outlive the node.
    Node* startPage = nullptr;
    bool inSheet = false; // PropertySheetW runs over the tree's pages
    // Keyed by the lParam2 of CPSFUNC_SET_DATABLOCK and shared by all callbacks of the session.
    std::map<LPARAM, std::vector<BYTE>> dataBlocks;
};

namespace {

// Guards the set of live nodes and the call log, not the links between nodes. The mutex is
// allocated once and not freed, so it stays usable while statics are being destroyed at exit.
std::recursive_mutex& TreeLock() {
    static auto* m = new std::recursive_mutex();
    return *m;
}

std::set<Node*>& LiveNodes() {
    static auto* s = new std::set<Node*>();
    return *s;
}

std::vector<FunctionCall>& Calls() {
    static auto* v = new std::vector<FunctionCall>();
    return *v;
}

AddPageRefusal& Refusal() {
    static auto* r = new AddPageRefusal();
    return *r;
}

// The sessions open on this thread, innermost last: a callback may itself open another common
// property sheet.
thread_local std::vector<Session*> running;

// The handle is looked up by its address and not dereferenced first, so a stale or made-up one
// gives null instead of a read of freed memory.
Node* NodeOf(HANDLE h) {
    std::lock_guard<std::recursive_mutex> lock(TreeLock());
    auto* n = static_cast<Node*>(h);
    return LiveNodes().count(n) ? n : nullptr;
}

Node* NewNode(Node* parent, Kind kind, size_t position) {
    auto* n = new Node();
    n->kind = kind;
    n->parent = parent;
    n->session = parent->session;
    // A position past the end means the end: 9 among two children becomes 2. Insert relies on this
    // for indexes that come straight from the caller.
    position = std::min(position, parent->children.size());
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), n);
    std::lock_guard<std::recursive_mutex> lock(TreeLock());
    LiveNodes().insert(n);
    return n;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

// The service's fields are filled in again before each call, in case the callback changed them.
// Result and lParamInit are left as they are.
LONG CallBack(Node* n, WORD reason, LPARAM lParam) {
    n->info.cbSize = sizeof(PROPSHEETUI_INFO);
    n->info.Version = PROPSHEETUI_INFO_VERSION;
    n->info.Flags = PSUIINFO_UNICODE;
    n->info.Reason = reason;
    n->info.hComPropSheet = n;
    n->info.pfnComPropSheet = ComPropSheet;
    return n->pfn(&n->info, lParam);
}

// Pages of a subtree in tree order.
void CollectPages(Node* n, std::vector<Node*>& out) {
    // Nodes whose page handle has been cleared are skipped, as happens once the sheet has ended.
    if (n->kind == Kind::Page && n->page)
        out.push_back(n);
    for (Node* c : n->children)
        CollectPages(c, out);
}

// A node counts as within itself, so callers that must not act on the ancestor itself test for
// that separately.
bool IsWithin(Node* n, Node* ancestor) {
    for (; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

// The frame of the running sheet (null before and after it).
HWND FrameOf(Session* s) {
    if (!s || !s->inSheet)
        return nullptr;
    // The cached frame is used while its window exists. Otherwise the pages are asked in tree
    // order, and the first one that knows its frame refreshes the cache.
    if (s->sheet && IsWindow(s->sheet))
        return s->sheet;
    std::vector<Node*> pages;
    CollectPages(&s->root, pages);
    for (Node* p : pages)
        if (HWND frame = comctl::FrameOfPage(p->page))
            return s->sheet = frame;
    return nullptr;
}

// Takes a subtree away: callbacks hear DESTROY (children before parents), pages not shown yet are freed.
void DestroySubtree(Node* n, LPARAM destroyParam) {
    // Works on a copy, because each child erases itself from n->children on its way out.
    std::vector<Node*> children = n->children;
    for (Node* c : children)
        DestroySubtree(c, destroyParam);
    // The node is still linked and live here, so the callback can use its handle during DESTROY,
    // though its children are already gone.
    if (n->kind == Kind::Callback && n->initialised)
        CallBack(n, PROPSHEETUI_REASON_DESTROY, destroyParam);
    // The check for a live page keeps a page that the sheet has already freed from being freed
    // again.
    if (n->page && comctl::IsLivePage(n->page)) {
        HWND sheet = FrameOf(n->session);
        if (sheet) {
            // On a running sheet the page leaves the frame, which frees it.
            SendMessageW(sheet, PSM_REMOVEPAGE, 0, reinterpret_cast<LPARAM>(n->page));
        } else {
            DestroyPropertySheetPage(n->page);
        }
    }
    if (n->session && n->session->startPage == n)
        n->session->startPage = nullptr;
    if (n->parent) {
        auto& siblings = n->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), n), siblings.end());
    }
    {
        std::lock_guard<std::recursive_mutex> lock(TreeLock());
        LiveNodes().erase(n);
    }
    // The root is part of the Session on the stack and must not be deleted.
    if (n->kind != Kind::Root)
        delete n;
}

// Puts a page under the parent and returns its node as a handle. On 0 the page still belongs to
// the caller, so those who created it themselves destroy it. With own set, the refusal hook is not
// asked; AddComPropSheet does this for the service's own pages.
LONG_PTR AddPage(Node* parent, HPROPSHEETPAGE page, size_t position, bool own = false) {
    if (!comctl::IsLivePage(page)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (auto& refuse = Refusal(); !own && refuse && refuse(page))
        return 0;
    Node* n = NewNode(parent, Kind::Page, position);
    n->page = page;
    if (HWND sheet = FrameOf(parent->session)) {
        // A page added while the sheet runs joins it at the end.
        if (!SendMessageW(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page))) {
            // Clearing the handle first keeps DestroySubtree from freeing the page, which goes
            // back to the caller with the 0.
            n->page = nullptr;
            DestroySubtree(n, 0);
            return 0;
        }
    }
    return reinterpret_cast<LONG_PTR>(n);
}

LONG_PTR AddCallback(Node* parent, PFNPROPSHEETUI pfn, LPARAM lParam, size_t position) {
    if (!pfn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The node has to be in the tree before INIT, because the callback receives it as its handle
    // and adds its pages beneath it.
    Node* n = NewNode(parent, Kind::Callback, position);
    n->pfn = pfn;
    n->info.lParamInit = lParam;
    // A callback that fails its INIT is not called again (no DESTROY); what it added goes with it.
    if (CallBack(n, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
        DestroySubtree(n, 0);
        return 0;
    }
    // Set only now, so the failure path above sends no DESTROY to this callback. Nested callbacks
    // whose own INIT succeeded still hear theirs.
    n->initialised = true;
    return reinterpret_cast<LONG_PTR>(n);
}

LONG_PTR AddComPropSheet(Node* parent, const COMPROPSHEETUI* ui, LPARAM lParam2, size_t position) {
    // The group comes first because MakeComPropSheetPages ties the pages to its handle. If
    // anything fails, the group is taken away again with the pages it already holds.
    Node* group = NewNode(parent, Kind::Group, position);
    std::shared_ptr<OptItems> items;
    std::vector<HPROPSHEETPAGE> pages;
    LONG r = MakeComPropSheetPages(ui, group, items, pages);
    if (r == 0) {
        // The group's reference keeps the OptItems, and with it the OptPage records, alive as long
        // as the group.
        group->optItems = items;
        for (HPROPSHEETPAGE page : pages) {
            if (!AddPage(group, page, group->children.size(), true)) {
                // AddPage left the page with this function, so it is freed here. The error then
                // removes the whole group below, including pages that did go in.
                DestroyPropertySheetPage(page);
                r = ERR_CPSUI_CREATEPROPPAGE_FAILED;
            }
        }
    }
    // lParam2: where the caller learns how many pages were added, or the fault.
    if (lParam2)
        *reinterpret_cast<LONG*>(lParam2) = r < 0 ? r : static_cast<LONG>(group->children.size());
    if (r < 0) {
        DestroySubtree(group, 0);
        return 0;
    }
    return reinterpret_cast<LONG_PTR>(group);
}

// Where an inserted handle goes: its parent and its place among the parent's children.
bool InsertPlace(Node* self, HANDLE hInsert, BYTE mode, Node*& parent, size_t& position) {
    // In this mode hInsert is a child number and not a handle, so it must not go through NodeOf.
    // NewNode limits it to the number of children.
    if (mode == INSPSUIPAGE_MODE_INDEX) {
        parent = self;
        position = reinterpret_cast<uintptr_t>(hInsert);
        return true;
    }
    // A null handle stands for the calling node itself. Anything outside the caller's own subtree
    // is refused.
    Node* at = hInsert ? NodeOf(hInsert) : self;
    if (!at || !IsWithin(at, self))
        return false;
    switch (mode) {
    case INSPSUIPAGE_MODE_BEFORE:
    case INSPSUIPAGE_MODE_AFTER: {
        // A place beside self would lie in its parent's list, outside the subtree the caller may
        // change.
        if (at == self || !at->parent)
            return false;
        parent = at->parent;
        auto& s = parent->children;
        // With children A, B, C, inserting after B gives 1 + 1 = 2, between B and C; before B
        // gives 1.
        position = static_cast<size_t>(std::find(s.begin(), s.end(), at) - s.begin()) +
                   (mode == INSPSUIPAGE_MODE_AFTER ? 1 : 0);
        return true;
    }
    case INSPSUIPAGE_MODE_FIRST_CHILD:
        parent = at;
        position = 0;
        // Pages are leaves. The outputs are already written here, so callers must go by the return
        // value.
        return at->kind != Kind::Page;
    case INSPSUIPAGE_MODE_LAST_CHILD:
        parent = at;
        position = at->children.size();
        return at->kind != Kind::Page;
    default:
        return false;
    }
}

LONG_PTR Insert(Node* self, HANDLE hInsert, const INSERTPSUIPAGE_INFO* ins) {
    if (!ins || ins->cbSize < sizeof(INSERTPSUIPAGE_INFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Node* parent = nullptr;
    size_t position = 0;
    if (!InsertPlace(self, hInsert, ins->Mode, parent, position))
        return 0;
    switch (ins->Type) {
    case PSUIPAGEINSERT_GROUP_PARENT:
        return reinterpret_cast<LONG_PTR>(NewNode(parent, Kind::Group, position));
    case PSUIPAGEINSERT_PCOMPROPSHEETUI:
        return AddComPropSheet(parent, reinterpret_cast<const COMPROPSHEETUI*>(ins->dwData1),
                               static_cast<LPARAM>(ins->dwData2), position);
    case PSUIPAGEINSERT_PFNPROPSHEETUI:
        return AddCallback(parent, reinterpret_cast<PFNPROPSHEETUI>(ins->dwData1),
                           static_cast<LPARAM>(ins->dwData2), position);
    case PSUIPAGEINSERT_PROPSHEETPAGE: {
        HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(ins->dwData1));
        // This page was created here, so it is freed here when AddPage refuses it. With
        // PSUIPAGEINSERT_HPROPSHEETPAGE a refused handle stays with the caller.
        LONG_PTR r = page ? AddPage(parent, page, position) : 0;
        if (!r && page)
            DestroyPropertySheetPage(page);
        return r;
    }
    case PSUIPAGEINSERT_HPROPSHEETPAGE:
        return AddPage(parent, reinterpret_cast<HPROPSHEETPAGE>(ins->dwData1), position);
    case PSUIPAGEINSERT_DLL: {
        // dwData1: the module's path, dwData2: the callback's export name, dwData3: its parameter.
        auto path = reinterpret_cast<LPCWSTR>(ins->dwData1);
        auto name = reinterpret_cast<LPCSTR>(ins->dwData2);
        HMODULE module = path && name ? LoadLibraryW(path) : nullptr;
        auto pfn = module ? reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(module, name)) : nullptr;
        LONG_PTR r = pfn ? AddCallback(parent, pfn, static_cast<LPARAM>(ins->dwData3), position) : 0;
        // By now AddCallback has removed its node and everything below it, so nothing in the tree
        // points into the module when it is unloaded.
        if (!r && module)
            FreeLibrary(module);
        return r;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// CPSFUNC_SET_RESULT: the callback owning the handle hears SET_RESULT, then each callback above it hears
// the result its child handed on in Result.
LONG_PTR SetResult(Node* from, LRESULT result) {
    // Starts at the parent, so a callback that passes its own handle is not told itself. For a
    // group under callback B under callback A, B hears the group with the given result, then A
    // hears B with B's Result, and the return value is 2. Groups and the root are passed over.
    Node* child = from;
    LRESULT value = result;
    LONG_PTR told = 0;
    for (Node* n = from->parent; n; n = n->parent) {
        if (n->kind == Kind::Callback) {
            SETRESULT_INFO sr{};
            sr.cbSize = sizeof(sr);
            sr.hSetResult = child;
            sr.Result = value;
            CallBack(n, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sr));
            // Result is not reset before the call, so a callback that doesn't write it hands on
            // whatever it held before.
            value = static_cast<LRESULT>(n->info.Result);
            child = n;
            ++told;
        }
    }
    return told;
}

} // namespace

// A COMPROPSHEETUI's pages apply: the items' callback hears APPLYNOW, then the callback above the group
// hears CPSUI_OK as the group's result.
bool ApplyGroup(Node* group, HWND dlg, bool ok) {
    // Gives false for a group without items and when ApplyItems refuses; in both cases the
    // callbacks above hear no result.
    if (!group->optItems)
        return false;
    if (!ApplyItems(*group->optItems, dlg, ok))
        return false;
    SetResult(group, CPSUI_OK);
    return true;
}

namespace {

// Carries out one ComPropSheet function for the node whose handle the caller used. Handles of
// other nodes arrive as plain numbers, so they go through NodeOf, and most are also held to self's
// subtree with IsWithin. Functions that add something return the new node as its handle, or 0 on
// failure.
LONG_PTR Dispatch(Node* self, UINT function, LPARAM lParam1, LPARAM lParam2) {
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
        return AddPage(self, reinterpret_cast<HPROPSHEETPAGE>(lParam1), self->children.size());
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
        HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
        LONG_PTR r = page ? AddPage(self, page, self->children.size()) : 0;
        if (!r && page)
            DestroyPropertySheetPage(page);
        return r;
    }
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
        return AddComPropSheet(self, reinterpret_cast<const COMPROPSHEETUI*>(lParam1), lParam2,
                               self->children.size());
    case CPSFUNC_ADD_PFNPROPSHEETUIW:
        return AddCallback(self, reinterpret_cast<PFNPROPSHEETUI>(lParam1), lParam2, self->children.size());
    case CPSFUNC_INSERT_PSUIPAGEW:
        return Insert(self, reinterpret_cast<HANDLE>(lParam1),
                      reinterpret_cast<const INSERTPSUIPAGE_INFO*>(lParam2));
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
        Node* n = NodeOf(reinterpret_cast<HANDLE>(lParam1));
        // Deleting self is refused: it would free the node whose PROPSHEETUI_INFO the calling
        // callback may still be using.
        if (!n || n == self || !IsWithin(n, self))
            return 0;
        DestroySubtree(n, 0);
        return 1;
    }
    case CPSFUNC_GET_PAGECOUNT: {
        std::vector<Node*> pages;
        CollectPages(self, pages);
        return static_cast<LONG_PTR>(pages.size());
    }
    case CPSFUNC_SET_HSTARTPAGE: {
        Node* n = NodeOf(reinterpret_cast<HANDLE>(lParam1));
        if (!n || !IsWithin(n, self))
            return 0;
        std::vector<Node*> pages;
        CollectPages(n, pages);
        // A group or callback handle stands for the first page beneath it, so one without pages
        // cannot be the start.
        if (pages.empty())
            return 0;
        // Before the sheet runs this is read when the header is filled in; once it runs, the
        // message below switches the page at once.
        self->session->startPage = pages.front();
        if (HWND sheet = FrameOf(self->session))
            SendMessageW(sheet, PSM_SETCURSEL, 0, reinterpret_cast<LPARAM>(pages.front()->page));
        return 1;
    }
    case CPSFUNC_GET_HPSUIPAGES: {
        std::vector<Node*> pages;
        CollectPages(self, pages);
        auto* out = reinterpret_cast<HANDLE*>(lParam1);
        // lParam2 is the room in the array, counted in handles. With 5 pages and room for 3, three
        // are written and 3 is returned; zero or a negative room writes nothing.
        size_t n = std::min<size_t>(pages.size(), lParam2 > 0 ? static_cast<size_t>(lParam2) : 0);
        if (!out)
            return 0;
        for (size_t i = 0; i < n; ++i)
            out[i] = pages[i];
        return static_cast<LONG_PTR>(n);
    }
    case CPSFUNC_SET_PSUIPAGE_TITLEW: {
        Node* n = NodeOf(reinterpret_cast<HANDLE>(lParam1));
        auto* title = reinterpret_cast<LPCWSTR>(lParam2);
        if (!n || n->kind != Kind::Page || !IsWithin(n, self) || !title)
            return 0;
        // The title is copied into the node first, as the page record below keeps a pointer to it.
        // A new title can move the string's buffer, so the pointer is set again each time.
        n->title = title;
        if (PROPSHEETPAGEW* psp = comctl::PageRecord(n->page)) {
            psp->dwFlags |= PSP_USETITLE;
            psp->pszTitle = n->title.c_str();
        }
        // On a running sheet the tab already exists and would not pick up the changed record, so
        // its text is set directly.
        if (HWND sheet = FrameOf(self->session)) {
            HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
            LRESULT index = SendMessageW(sheet, PSM_PAGETOINDEX, 0, reinterpret_cast<LPARAM>(n->page));
            comctl::SetTabTitle(tab, static_cast<int>(index), n->title);
        }
        return 1;
    }
    case CPSFUNC_SET_PSUIPAGE_ICON: {
        Node* n = NodeOf(reinterpret_cast<HANDLE>(lParam1));
        return n && n->kind == Kind::Page && IsWithin(n, self) ? 1 : 0;
    }
    case CPSFUNC_LOAD_CPSUI_STRINGW: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam1);
        // The low word of lParam2 is the buffer size in characters with the terminator, the high
        // word the string id. A size of 5 for "Portrait" stores "Port" and returns 4.
        UINT cch = LOWORD(static_cast<DWORD>(lParam2));
        std::u16string text = String(HIWORD(static_cast<DWORD>(lParam2)));
        if (!buffer || cch == 0)
            return 0;
        size_t n = std::min<size_t>(text.size(), cch - 1);
        std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
        buffer[n] = 0;
        return static_cast<LONG_PTR>(n);
    }
    case CPSFUNC_LOAD_CPSUI_ICON: {
        if (lParam1 != IDI_CPSUI_PRINTER)
            return 0;
        // Low word is the width and high word the height; a zero in either gives 32 in
        // PrinterIcon.
        return reinterpret_cast<LONG_PTR>(
            PrinterIcon(LOWORD(static_cast<DWORD>(lParam2)), HIWORD(static_cast<DWORD>(lParam2))));
    }
    case CPSFUNC_SET_RESULT: {
        Node* n = NodeOf(reinterpret_cast<HANDLE>(lParam1));
        // Only the session has to match, so a callback may also set the result of a handle outside
        // its own subtree.
        if (!n || n->session != self->session)
            return 0;
        return SetResult(n, lParam2);
    }
    case CPSFUNC_IGNORE_CPSUI_PSN_APPLY: {
        Node* n = NodeOf(reinterpret_cast<HANDLE>(lParam1));
        if (!n || !n->optItems || !IsWithin(n, self))
            return 0;
        n->ignoreApply = lParam2 != IGNORE_CPSUI_PSN_APPLY_NONE;
        return 1;
    }
    case CPSFUNC_DO_APPLY_CPSUI: {
        Node* n = NodeOf(reinterpret_cast<HANDLE>(lParam1));
        if (!n || !n->optItems || !IsWithin(n, self))
            return 0;
        // No dialog is at hand when a callback asks for the apply, hence the null window. The
        // OK/Cancel bit of lParam2 becomes the ok argument.
        return ApplyGroup(n, nullptr, (lParam2 & APPLYCPSUI_OK_CANCEL_BUTTON) != 0) ? 1 : 0;
    }
    case CPSFUNC_SET_DATABLOCK: {
        struct Block {
            DWORD cbData;
            LPBYTE pbData;
        };
        auto* b = reinterpret_cast<const Block*>(lParam1);
        // A null pointer is accepted only with a size of zero, which stores an empty block.
        if (!b || (b->cbData && !b->pbData))
            return 0;
        // The bytes are copied, so the caller's buffer need not outlive the call. An earlier block
        // under the same key is replaced.
        self->session->dataBlocks[lParam2].assign(b->pbData, b->pbData + b->cbData);
        return static_cast<LONG_PTR>(b->cbData);
    }
    case CPSFUNC_QUERY_DATABLOCK: {
        struct Block {
            DWORD cbData;
            LPBYTE pbData;
        };
        auto* b = reinterpret_cast<Block*>(lParam1);
        auto it = self->session->dataBlocks.find(lParam2);
        if (it == self->session->dataBlocks.end())
            return 0;
        // Without a buffer just the size is returned, so a caller can ask for it first. With 100
        // bytes stored and room for 40, 40 are copied and 100 is still returned.
        if (b && b->pbData)
            std::memcpy(b->pbData, it->second.data(), std::min<size_t>(b->cbData, it->second.size()));
        return static_cast<LONG_PTR>(it->second.size());
    }
    case CPSFUNC_SET_DMPUB_HIDEBITS:
    case CPSFUNC_SET_FUSION_CONTEXT:
        return 1;
    case CPSFUNC_GET_PFNPROPSHEETUI_ICON:
    default:
        // The ANSI forms and anything unknown: not offered.
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
}

// The entry point that callbacks get as pfnComPropSheet. A page handle is refused like an unknown
// one, as pages hold no children.
LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    Node* self = NodeOf(hComPropSheet);
    LONG_PTR r = 0;
    if (!self || self->kind == Kind::Page) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else {
        r = Dispatch(self, function, lParam1, lParam2);
    }
    // The lock is taken after Dispatch, so it is not held across callbacks or window messages.
    // Calls are logged as they finish: those made inside a callback's INIT come before the call
    // that added that callback.
    std::lock_guard<std::recursive_mutex> lock(TreeLock());
    Calls().push_back(FunctionCall{function, lParam1, lParam2, r});
    return r;
}

// Stores the frame as soon as the sheet has made it, so FrameOf need not search the pages. The
// sheet runs on the thread that called CommonPropertySheetUIW, so the innermost session is the
// right one.
int CALLBACK SheetCallback(HWND frame, UINT msg, LPARAM) {
    if (msg == PSCB_INITIALIZED && !running.empty() && running.back()->inSheet)
        running.back()->sheet = frame;
    return 0;
}

} // namespace

std::vector<FunctionCall> FunctionCalls() {
    std::lock_guard<std::recursive_mutex> lock(TreeLock());
    return Calls();
}

void ClearFunctionCalls() {
    std::lock_guard<std::recursive_mutex> lock(TreeLock());
    Calls().clear();
}

void SetAddPageRefusal(AddPageRefusal refuse) {
    Refusal() = std::move(refuse);
}

// Looks at the innermost session of the calling thread, so another thread's sheet is not found.
HWND RunningSheet() {
    return running.empty() ? nullptr : FrameOf(running.back());
}

bool IgnoresApply(Node* group) {
    return group->ignoreApply;
}

PFNCOMPROPSHEET ComPropSheetFunction() {
    return ComPropSheet;
}

} // namespace winplat::compstui

extern "C" {

// Builds the tree by sending INIT to the caller's callback, asks it for the header, runs one
// PropertySheetW over the collected pages, then tears the tree down with DESTROY. Every path after
// the null check passes through the teardown, so new failure cases should set result and not
// return early.
LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                   LPDWORD pResult) {
    using namespace winplat::compstui;
    if (!pfnPropSheetUI)
        return ERR_CPSUI_INVALID_PDATA;
    Session session;
    session.owner = hWndOwner;
    session.root.kind = Kind::Root;
    session.root.session = &session;
    {
        std::lock_guard<std::recursive_mutex> lock(TreeLock());
        LiveNodes().insert(&session.root);
    }
    running.push_back(&session);
    // Stays the answer when the top callback fails its INIT, since then none of the branches below
    // runs.
    LONG result = ERR_CPSUI_GETLASTERROR;
    LONG_PTR top = AddCallback(&session.root, pfnPropSheetUI, lParam, 0);
    Node* topNode = top ? reinterpret_cast<Node*>(top) : nullptr;
    std::vector<Node*> pages;
    if (topNode)
        CollectPages(topNode, pages);
    if (topNode && pages.empty()) {
        result = ERR_CPSUI_NO_PROPSHEETPAGE;
    } else if (topNode && pages.size() > MAXPROPPAGES) {
        result = ERR_CPSUI_TOO_MANY_PROPSHEETPAGES;
    } else if (topNode) {
        PROPSHEETUI_INFO_HEADER header{};
        header.cbSize = sizeof(header);
        header.hWndParent = hWndOwner;
        CallBack(topNode, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
        std::u16string title;
        if (header.pTitle && IS_INTRESOURCE(header.pTitle)) {
            UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(header.pTitle));
            // The service's own strings come first; an id it doesn't know is loaded from the
            // module the callback named in the header.
            title = String(id);
            if (title.empty()) {
                WCHAR buffer[256] = {};
                int n = LoadStringW(header.hInst, id, buffer, 256);
                title.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
            }
        } else if (header.pTitle) {
            title = header.pTitle;
        }
        std::vector<HPROPSHEETPAGE> handles;
        UINT start = 0;
        // Turns the chosen start page into an index: the third page gives 2. Without a choice the
        // sheet opens at 0.
        for (Node* p : pages) {
            if (p == session.startPage)
                start = static_cast<UINT>(handles.size());
            handles.push_back(p->page);
        }
        PROPSHEETHEADERW psh{};
        psh.dwSize = sizeof(psh);
        psh.dwFlags = PSH_USECALLBACK;
        if (header.Flags & PSUIHDRF_NOAPPLYNOW)
            psh.dwFlags |= PSH_NOAPPLYNOW;
        // PSH_PROPTITLE makes the sheet add its own wording to the caption, so a request for the
        // exact title overrides it.
        if ((header.Flags & PSUIHDRF_PROPTITLE) && !(header.Flags & PSUIHDRF_EXACT_PTITLE))
            psh.dwFlags |= PSH_PROPTITLE;
        psh.hwndParent = header.hWndParent ? header.hWndParent : hWndOwner;
        psh.hInstance = header.hInst;
        psh.pszCaption = title.c_str();
        psh.nPages = static_cast<UINT>(handles.size());
        psh.nStartPage = start;
        psh.phpage = handles.data();
        psh.pfnCallback = SheetCallback;
        // The sheet owns the pages from here on and frees them when it ends.
        session.inSheet = true;
        INT_PTR sheet = PropertySheetW(&psh);
        // From here FrameOf returns null, so the teardown below sends no messages to a frame that
        // has ended.
        session.inSheet = false;
        session.sheet = nullptr;
        // Collected afresh, as callbacks may have added or removed pages while the sheet ran.
        // Clearing the handles keeps DestroySubtree from touching pages the sheet has freed.
        std::vector<Node*> shown;
        CollectPages(&session.root, shown);
        for (Node* p : shown)
            p->page = nullptr;
        // Negative is a failure to show the sheet, the two special ids ask for a restart, another
        // positive value is OK and 0 is Cancel.
        if (sheet < 0)
            result = ERR_CPSUI_CREATEPROPPAGE_FAILED;
        else if (sheet == ID_PSREBOOTSYSTEM)
            result = CPSUI_REBOOTSYSTEM;
        else if (sheet == ID_PSRESTARTWINDOWS)
            result = CPSUI_RESTARTWINDOWS;
        else
            result = sheet > 0 ? CPSUI_OK : CPSUI_CANCEL;
    }
    // Has to be read before the teardown below, which deletes topNode.
    if (pResult)
        *pResult = topNode ? static_cast<DWORD>(topNode->info.Result) : 0;
    // Callbacks get 1 with DESTROY after OK or a restart request, and 0 after Cancel or an error.
    LPARAM destroyParam =
        result == CPSUI_OK || result == CPSUI_RESTARTWINDOWS || result == CPSUI_REBOOTSYSTEM;
    // A copy again, because each destroyed child removes itself from the root's list.
    std::vector<Node*> children = session.root.children;
    for (Node* c : children)
        DestroySubtree(c, destroyParam);
    {
        // The root's address is about to leave scope, so it must not remain a valid handle.
        std::lock_guard<std::recursive_mutex> lock(TreeLock());
        LiveNodes().erase(&session.root);
    }
    running.pop_back();
    return result;
}

} // extern "C"
