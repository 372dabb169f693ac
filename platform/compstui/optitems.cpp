// COMPROPSHEETUI records: the check of the caller's items, their texts, their callback, and the pages the
// service makes for them (the items' tree page and the caller's own templates).
#include "optitems.hpp"

#include <winplat/compstui.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace winplat::compstui {

namespace {

// PRIMARYLANGID drops the sublanguage, so 0x0411 counts as Japanese by its low part 0x11. The
// language is read on each call and not cached.
bool Japanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

// The OPTPARAM count a type needs: an exact count, or at least one.
bool CountFits(BYTE type, WORD count) {
    switch (type) {
    case TVOT_2STATES:
        return count == 2;
    case TVOT_3STATES:
        return count == 3;
    // These take two parameters because the first carries the postfix text and the second the
    // limits or, for an edit box, the buffer size. ItemLine and CheckComPropSheetUi index both
    // without looking at Count again.
    case TVOT_UDARROW:
    case TVOT_TRACKBAR:
    case TVOT_SCROLLBAR:
    case TVOT_EDITBOX:
        return count == 2;
    case TVOT_PUSHBUTTON:
    case TVOT_CHKBOX:
        return count == 1;
    case TVOT_LISTBOX:
    case TVOT_COMBOBOX:
    case TVOT_NSTATES_EX:
        return count >= 1;
    default:
        return false;
    }
}

// For these types Sel is an index into pOptParam, so it has to stay below Count before the
// option's text may be read.
bool IsListType(BYTE type) {
    return type == TVOT_2STATES || type == TVOT_3STATES || type == TVOT_LISTBOX || type == TVOT_COMBOBOX ||
           type == TVOT_NSTATES_EX;
}

// For these types Sel is the number itself, bounded by the two limits in pOptParam[1]. An edit box
// also has two parameters but holds text, so it is left out.
bool IsRangeType(BYTE type) {
    return type == TVOT_UDARROW || type == TVOT_TRACKBAR || type == TVOT_SCROLLBAR;
}

} // namespace

// Stops at the first broken rule and returns its error code; 0 means the items can be used. Mild
// faults are repaired and counted in fixed instead: a selection is corrected in the caller's own
// item, while a corrected level goes only into levels, which gets one entry per item in item
// order.
LONG CheckComPropSheetUi(const COMPROPSHEETUI* ui, std::vector<BYTE>& levels, int& fixed) {
    fixed = 0;
    levels.clear();
    if (!ui)
        return ERR_CPSUI_INVALID_PDATA;
    // cbSize is a WORD at the start of the structure, so that much must be there before it can be
    // read. An extent of zero passes this test and leaves the decision to the checks below.
    if (size_t known = user::KnownExtent(ui); known && known < sizeof(WORD))
        return ERR_CPSUI_INVALID_PDATA;
    if (ui->cbSize < sizeof(COMPROPSHEETUI))
        return ERR_CPSUI_INVALID_PDATA;
    if (!ui->hInstCaller)
        return ERR_CPSUI_NULL_HINST;
    if (!ui->pCallerName)
        return ERR_CPSUI_NULL_CALLERNAME;
    if (!ui->pOptItem)
        return ERR_CPSUI_NULL_POPTITEM;
    if (ui->cOptItem == 0)
        return ERR_CPSUI_ZERO_OPTITEM;
    if (!ui->pOptItemName)
        return ERR_CPSUI_NULL_OPTITEMNAME;
    // The whole array is measured before the loop reads an item: with three items, a known extent
    // of less than three OPTITEMs is refused.
    if (size_t known = user::KnownExtent(ui->pOptItem);
        known && known < static_cast<size_t>(ui->cOptItem) * sizeof(OPTITEM))
        return ERR_CPSUI_INVALID_PDATA;
    // The page set: one of the standard ones, or the caller's DLGPAGE array.
    WORD pages = 1;
    // pDlgPage does double duty: the values 1 to 4 name a standard page set and must not be
    // dereferenced, while a larger value is a real pointer to cDlgPage entries.
    auto standard = reinterpret_cast<ULONG_PTR>(ui->pDlgPage);
    if (standard == 0 || standard > 4) {
        if (!ui->pDlgPage)
            return ERR_CPSUI_INVALID_PDLGPAGE;
        if (ui->cDlgPage == 0 || ui->cDlgPage > MAX_DLGPAGE_COUNT)
            return ERR_CPSUI_TOO_MANY_DLGPAGES;
        int trees = 0;
        for (WORD i = 0; i < ui->cDlgPage; ++i) {
            const DLGPAGE& d = ui->pDlgPage[i];
            if (d.cbSize != sizeof(DLGPAGE))
                return ERR_CPSUI_INVALID_DLGPAGE_CBSIZE;
            // The first tree page raises the count to 1 and passes; a second makes it 2 and is
            // refused.
            if (d.DlgTemplateID == DP_STD_TREEVIEWPAGE && ++trees > 1)
                return ERR_CPSUI_MORE_THAN_ONE_TVPAGE;
        }
        pages = ui->cDlgPage;
    }
    int previous = -1, base = 0;
    for (WORD i = 0; i < ui->cOptItem; ++i) {
        OPTITEM& item = ui->pOptItem[i];
        if (item.cbSize != sizeof(OPTITEM))
            return ERR_CPSUI_INVALID_OPTITEM_CBSIZE;
        // Page indexes matter only with the caller's own array, where they must be below cDlgPage;
        // a standard set ignores them.
        if (standard == 0 || standard > 4) {
            if (item.DlgPageIdx >= pages)
                return ERR_CPSUI_INVALID_DLGPAGEIDX;
        }
        if (item.DMPubID > DMPUB_LAST && item.DMPubID < DMPUB_OEM_PAPER_ITEM)
            return ERR_CPSUI_INVALID_DMPUBID;
        // Levels count from the first item's; one deeper than one below the item before it hangs under
        // that item, one above the first item's stands beside it.
        if (i == 0)
            base = item.Level;
        // With levels 1, 2, 5 the base is 1, giving 0, 1, 4. The last is more than one below its
        // predecessor, so it becomes 2 and fixed goes up by one.
        int level = static_cast<int>(item.Level) - base;
        if (level < 0) {
            level = 0, ++fixed;
        } else if (previous >= 0 && level > previous + 1) {
            level = previous + 1, ++fixed;
        }
        // The corrected level is remembered, not the raw one, so the next item is measured against
        // where this one really hangs.
        previous = level;
        levels.push_back(static_cast<BYTE>(level));
        // pExtChkBox and pExtPush share storage in OPTITEM, so this one null test covers both, and
        // the flag tells which structure is behind the pointer.
        if (item.pExtChkBox) {
            if (item.Flags & OPTIF_EXT_IS_EXTPUSH) {
                const EXTPUSH& p = *item.pExtPush;
                if (p.cbSize != sizeof(EXTPUSH))
                    return ERR_CPSUI_INVALID_EXTPUSH_CBSIZE;
                if ((p.Flags & EPF_PUSH_TYPE_DLGPROC) && !p.DlgProc)
                    return ERR_CPSUI_NULL_EXTPUSH_DLGPROC;
                if ((p.Flags & EPF_PUSH_TYPE_DLGPROC) && !p.DlgTemplateID &&
                    !(p.Flags & EPF_USE_HDLGTEMPLATE))
                    return ERR_CPSUI_NO_EXTPUSH_DLGTEMPLATEID;
                if (!(p.Flags & EPF_PUSH_TYPE_DLGPROC) && !p.pfnCallBack)
                    return ERR_CPSUI_NULL_EXTPUSH_CALLBACK;
            } else {
                const EXTCHKBOX& c = *item.pExtChkBox;
                if (c.cbSize != sizeof(EXTCHKBOX))
                    return ERR_CPSUI_INVALID_ECB_CBSIZE;
                if (!c.pTitle)
                    return ERR_CPSUI_NULL_ECB_PTITLE;
                if (!c.pCheckedName)
                    return ERR_CPSUI_NULL_ECB_PCHECKEDNAME;
            }
        }
        // The level has already been stored at this point, so a heading skipped here still has its
        // entry in levels.
        const OPTTYPE* type = item.pOptType;
        if (!type)
            continue; // a heading
        if (type->cbSize != sizeof(OPTTYPE))
            return ERR_CPSUI_INVALID_OPTTYPE_CBSIZE;
        if (type->Type > TVOT_NSTATES_EX)
            return ERR_CPSUI_INVALID_TVOT_TYPE;
        // Has to come before the parameter reads below: it guarantees that pOptParam[1] exists for
        // ranges and edit boxes and that a list has an option 0 to fall back on.
        if (!CountFits(type->Type, type->Count))
            return ERR_CPSUI_INVALID_OPTTYPE_COUNT;
        if (!type->pOptParam)
            return ERR_CPSUI_NULL_POPTPARAM;
        if (size_t known = user::KnownExtent(type->pOptParam);
            known && known < static_cast<size_t>(type->Count) * sizeof(OPTPARAM))
            return ERR_CPSUI_INVALID_PDATA;
        for (WORD k = 0; k < type->Count; ++k)
            if (type->pOptParam[k].cbSize != sizeof(OPTPARAM))
                return ERR_CPSUI_INVALID_OPTPARAM_CBSIZE;
        if (item.DMPubID == DMPUB_COPIES_COLLATE && item.pExtChkBox && (item.Flags & OPTIF_EXT_IS_EXTPUSH))
            return ERR_CPSUI_DMCOPIES_USE_EXTPUSH;
        if (type->Type == TVOT_EDITBOX) {
            if (!item.pSel)
                return ERR_CPSUI_INVALID_EDITBOX_PSEL;
            // The second parameter's IconID is the size of the edit buffer; 2 is the least that
            // holds one character and its terminator.
            if (type->pOptParam[1].IconID < 2)
                return ERR_CPSUI_INVALID_EDITBOX_BUF_SIZE;
        }
        if (type->Type == TVOT_PUSHBUTTON && type->pOptParam[0].Style > PUSHBUTTON_TYPE_HTSETUP)
            return ERR_CPSUI_INVALID_PUSHBUTTON_TYPE;
        // Selections out of range: the first option of a list, the nearer limit of a range.
        if (IsListType(type->Type)) {
            // -1 stands for no selection and is kept when the list box offers a "none" entry.
            // Otherwise it is out of range like any other bad index: with Count 3, both -1 and 3
            // become 0.
            bool none =
                type->Type == TVOT_LISTBOX && (type->Style & OTS_LBCB_INCL_ITEM_NONE) && item.Sel == -1;
            if (!none && (item.Sel < 0 || item.Sel >= type->Count))
                item.Sel = 0, ++fixed;
        } else if (IsRangeType(type->Type)) {
            // The cast through SHORT restores the sign of a 16-bit limit, so 0xFFF6 is read as
            // -10. With limits 10 and -10 the swap gives -10 to 10, and a Sel of 50 becomes 10.
            auto low = static_cast<LONG>(static_cast<SHORT>(type->pOptParam[1].IconID));
            auto high = static_cast<LONG>(static_cast<SHORT>(type->pOptParam[1].lParam));
            if (low > high)
                std::swap(low, high);
            if (item.Sel < low)
                item.Sel = low, ++fixed;
            else if (item.Sel > high)
                item.Sel = high, ++fixed;
        } else if (type->Type == TVOT_CHKBOX && item.Sel != 0 && item.Sel != 1) {
            item.Sel = item.Sel ? 1 : 0, ++fixed;
        }
    }
    return 0;
}

// A text is either a real string or a resource id packed into the pointer. An id is looked up
// among the service's own strings first and in the caller's module only when that gives nothing.
// Null or an unknown id yields an empty string.
std::u16string ItemText(const OptItems& o, LPCWSTR text) {
    if (!text)
        return {};
    if (!IS_INTRESOURCE(text))
        return ToU16(text);
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(text));
    std::u16string own = String(id);
    if (!own.empty())
        return own;
    WCHAR buffer[256] = {};
    int n = LoadStringW(o.ui.hInstCaller, id, buffer, 256);
    return std::u16string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// Builds "name: value" for an item; a heading or push button has no value to show and gives the
// name alone. A range named Margin with Sel 5 and postfix mm reads "Margin: 5 mm", or "Margin:
// 5mm" with OTTF_NOSPACE_BEFORE_POSTFIX set.
std::u16string ItemLine(const OptItems& o, const OPTITEM& item) {
    std::u16string line = ItemText(o, item.pName);
    const OPTTYPE* type = item.pOptType;
    if (!type || type->Type == TVOT_PUSHBUTTON)
        return line;
    std::u16string value;
    if (IsListType(type->Type)) {
        // The bound is tested again before indexing, since a Sel of -1 is legal for a list with a
        // "none" entry and ends in the other branch.
        if (item.Sel >= 0 && item.Sel < type->Count)
            value = ItemText(o, type->pOptParam[item.Sel].pData);
        else
            value = Japanese() ? u"なし" : u"None";
    } else if (IsRangeType(type->Type)) {
        // The longest value, -2147483648, needs 11 characters and a terminator, so 16 is enough.
        char buffer[16];
        snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(item.Sel));
        for (const char* p = buffer; *p; ++p)
            value.push_back(static_cast<char16_t>(*p));
        std::u16string postfix = ItemText(o, type->pOptParam[0].pData);
        if (!postfix.empty())
            value += ((type->Flags & OPTTF_NOSPACE_BEFORE_POSTFIX) ? u"" : u" ") + postfix;
    } else if (type->Type == TVOT_EDITBOX) {
        value = ItemText(o, item.pSel);
        std::u16string postfix = ItemText(o, type->pOptParam[0].pData);
        if (!postfix.empty())
            value += u" " + postfix;
    } else if (type->Type == TVOT_CHKBOX) {
        value = item.Sel ? (Japanese() ? u"オン" : u"On") : (Japanese() ? u"オフ" : u"Off");
    }
    return line + u": " + value;
}

// Fills a fresh CPSUICBPARAM and returns the caller's answer unchanged. Without a callback the
// answer is CPSUICB_ACTION_NONE, so nothing is vetoed. A null item reports the first item as the
// current one.
LONG CallItems(OptItems& o, HWND dlg, WORD reason, OPTITEM* item, LONG oldSel) {
    if (!o.ui.pfnCallBack)
        return CPSUICB_ACTION_NONE;
    CPSUICBPARAM p{};
    p.cbSize = sizeof(p);
    p.Reason = reason;
    p.hDlg = dlg;
    p.pOptItem = o.ui.pOptItem;
    p.cOptItem = o.ui.cOptItem;
    p.pCurItem = item ? item : o.ui.pOptItem;
    p.OldSel = oldSel;
    p.UserData = o.ui.UserData;
    p.Result = CPSUI_OK;
    return o.ui.pfnCallBack(&p);
}

namespace {

// Allocated once and never destroyed, so a window message that arrives while the process shuts
// down still finds a live mutex.
std::mutex& CallerPagesMutex() {
    static auto* m = new std::mutex();
    return *m;
}
// Maps a dialog window to its page, and is touched only under CallerPagesMutex. The pages are not
// owned here; they belong to the OptItems that made them.
std::map<HWND, OptPage*>& CallerPages() {
    static auto* m = new std::map<HWND, OptPage*>();
    return *m;
}

// The caller's own page: its procedure gets a PSPINFO at WM_INITDIALOG and every message after it.
INT_PTR CALLBACK CallerPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    OptPage* page = nullptr;
    if (msg == WM_INITDIALOG) {
        // The property sheet passes the page's PROPSHEETPAGEW here, whose lParam is the OptPage
        // pointer set in MakeComPropSheetPages.
        auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
        page = psp ? reinterpret_cast<OptPage*>(psp->lParam) : nullptr;
        {
            std::lock_guard<std::mutex> lock(CallerPagesMutex());
            CallerPages()[dlg] = page;
        }
        if (!page || !page->proc)
            return TRUE;
        page->info.hCPSUIPage = page->items->group;
        return page->proc(dlg, msg, wParam, reinterpret_cast<LPARAM>(&page->info));
    }
    {
        // The lock covers just the lookup and is released before the caller's procedure runs. That
        // procedure may send messages that re-enter this function on the same thread, which would
        // deadlock on a mutex still held.
        std::lock_guard<std::mutex> lock(CallerPagesMutex());
        auto it = CallerPages().find(dlg);
        if (it != CallerPages().end()) {
            page = it->second;
            // The entry goes at WM_DESTROY so that a reused window handle cannot find an old page;
            // the local pointer still delivers this message.
            if (msg == WM_DESTROY)
                CallerPages().erase(it);
        }
    }
    return page && page->proc ? page->proc(dlg, msg, wParam, lParam) : FALSE;
}

const char16_t* StandardTitle(ULONG_PTR set) {
    bool ja = Japanese();
    if (set == reinterpret_cast<ULONG_PTR>(CPSUI_PDLGPAGE_PRINTERPROP))
        return ja ? u"デバイスの設定" : u"Device Settings";
    return ja ? u"詳細設定" : u"Advanced";
}

} // namespace

// Checks the items, plans the pages, then creates them. out and pages are written only on success.
// Each page handle carries a raw pointer to an OptPage owned by out, so out must live as long as
// the pages do.
LONG MakeComPropSheetPages(const COMPROPSHEETUI* ui, HANDLE group, std::shared_ptr<OptItems>& out,
                           std::vector<HPROPSHEETPAGE>& pages) {
    std::vector<BYTE> levels;
    int fixed = 0;
    if (LONG err = CheckComPropSheetUi(ui, levels, fixed))
        return err;
    auto o = std::make_shared<OptItems>();
    // Copies the structure only; the item and text pointers inside still lead to the caller's
    // memory, which has to stay valid while the pages are in use.
    o->ui = *ui;
    o->levels = std::move(levels);
    o->group = static_cast<Node*>(group);
    o->hComPropSheet = group;
    struct Plan {
        int dlgPageIdx;
        bool tree;
        const DLGPAGE* page;
        std::u16string title;
    };
    std::vector<Plan> plan;
    auto standard = reinterpret_cast<ULONG_PTR>(ui->pDlgPage);
    // A standard set is a single tree page with no DLGPAGE behind it, hence the index -1 and the
    // null pointer.
    if (standard >= 1 && standard <= 4) {
        plan.push_back({-1, true, nullptr, StandardTitle(standard)});
    } else {
        for (WORD i = 0; i < ui->cDlgPage; ++i) {
            const DLGPAGE& d = ui->pDlgPage[i];
            // The flag is tested first because DlgTemplateID and hDlgTemplate share storage: with
            // a template handle the id has no meaning.
            bool own = !(d.Flags & DPF_USE_HDLGTEMPLATE) && d.DlgTemplateID >= DP_STD_RESERVED_START;
            std::u16string title = ItemText(*o, d.pTabName);
            if (title.empty() && own)
                title = StandardTitle(0);
            plan.push_back({i, own, &d, title});
        }
    }
    std::vector<HPROPSHEETPAGE> made;
    for (const Plan& p : plan) {
        auto page = std::make_unique<OptPage>();
        // A plain pointer, because OptItems owns its pages and a shared one would form a cycle
        // that is never freed.
        page->items = o.get();
        page->dlgPageIdx = p.dlgPageIdx;
        page->title = p.title;
        page->info.cbSize = sizeof(PSPINFO);
        page->info.hComPropSheet = group;
        page->info.pfnComPropSheet = ComPropSheetFunction();
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        // Without a title the flag stays off, and the property sheet takes the caption from the
        // dialog template.
        psp.dwFlags = page->title.empty() ? 0 : PSP_USETITLE;
        psp.pszTitle = page->title.c_str();
        psp.lParam = reinterpret_cast<LPARAM>(page.get());
        if (p.tree) {
            psp.dwFlags |= PSP_DLGINDIRECT;
            psp.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(TreePageTemplate().data());
            psp.pfnDlgProc = TreePageProc;
        } else {
            page->proc = p.page->DlgProc;
            psp.hInstance = ui->hInstCaller;
            if (p.page->Flags & DPF_USE_HDLGTEMPLATE) {
                psp.dwFlags |= PSP_DLGINDIRECT;
                psp.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(p.page->hDlgTemplate);
            } else {
                psp.pszTemplate = MAKEINTRESOURCEW(p.page->DlgTemplateID);
            }
            psp.pfnDlgProc = CallerPageProc;
        }
        HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp);
        if (!h) {
            // Pages already created are destroyed here, since the caller gets no handles on
            // failure; their OptPage objects go with o on return.
            for (HPROPSHEETPAGE m : made)
                DestroyPropertySheetPage(m);
            return ERR_CPSUI_CREATEPROPPAGE_FAILED;
        }
        made.push_back(h);
        // Moving the unique_ptr leaves the OptPage at the same address, so the pointer stored in
        // psp.lParam stays good.
        o->pages.push_back(std::move(page));
    }
    pages = std::move(made);
    out = std::move(o);
    return 0;
}

// Tells the caller's callback that the settings are being applied and returns false only when it
// answers CPSUICB_ACTION_NO_APPLY_EXIT. With no callback the result is true.
bool ApplyItems(OptItems& o, HWND dlg, bool ok) {
    LONG action = CallItems(o, dlg, CPSUICB_REASON_APPLYNOW, nullptr, 0);
    (void)ok;
    return action != CPSUICB_ACTION_NO_APPLY_EXIT;
}

} // namespace winplat::compstui
