// The header control ("SysHeader32"): a row of column buttons with text, an image from its image list
// (HDF_IMAGE, left or, with HDF_BITMAP_ON_RIGHT, right of the text) or a bitmap; HDM_LAYOUT places it at
// the top of a rectangle. With HDS_BUTTONS a click on an item sends HDN_ITEMCLICKW.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::comctl {

namespace {

// Keeps a vector of columns and answers the messages that edit, measure and draw them. ItemRect
// works out each position from the widths before it, so Paint, HitTest and HDM_GETITEMRECT agree
// without stored coordinates. CopyIn and CopyOut move only the fields that the mask of an HDITEMW
// names. A click spans two messages: WM_LBUTTONDOWN stores the pressed index and takes the
// capture, and WM_LBUTTONUP clears it and notifies the parent if the pointer is on the same item.
constexpr int kTextPad = 6;

struct HeaderItem {
    std::u16string text;
    int width = 0, fmt = HDF_LEFT | HDF_STRING, image = -1, order = 0;
    LPARAM param = 0;
    HBITMAP bitmap = nullptr;
};

struct HeaderState : user::ControlState {
    std::vector<HeaderItem> items;
    HIMAGELIST images = nullptr;
    int bitmapMargin = 6; // three edge widths
    // The index of the item held down by the mouse, or -1 for none. Paint draws that item sunken.
    int pressed = -1;
};

std::shared_ptr<HeaderState> StateOf(HWND h) {
    return user::ControlStateOf<HeaderState>(h);
}

// With widths 50, 80 and 30, index 2 spans 130 to 160. An index past the end gives an empty
// rectangle at the right end of the row.
RECT ItemRect(HWND h, const HeaderState& st, size_t index) {
    RECT client;
    GetClientRect(h, &client);
    int x = 0;
    for (size_t i = 0; i < index && i < st.items.size(); ++i)
        x += st.items[i].width;
    int w = index < st.items.size() ? st.items[index].width : 0;
    return RECT{x, 0, x + w, client.bottom};
}

// Fields the mask does not name keep their value, which is the default for a new item and the
// present one for HDM_SETITEMW.
void CopyIn(const HDITEMW& in, HeaderItem& it) {
    // A null or callback pointer cannot be read as a string, so both leave the text empty.
    if (in.mask & HDI_TEXT)
        it.text = in.pszText && in.pszText != LPSTR_TEXTCALLBACKW ? std::u16string(in.pszText) : u"";
    // A negative width would move the items after it to the left over their neighbours, so it
    // becomes 0.
    if (in.mask & HDI_WIDTH)
        it.width = std::max(0, in.cxy);
    if (in.mask & HDI_FORMAT)
        it.fmt = in.fmt;
    if (in.mask & HDI_LPARAM)
        it.param = in.lParam;
    if (in.mask & HDI_IMAGE)
        it.image = in.iImage;
    if (in.mask & HDI_BITMAP)
        it.bitmap = in.hbm;
    if (in.mask & HDI_ORDER)
        it.order = in.iOrder;
}

void CopyOut(const HeaderItem& it, HDITEMW& out) {
    // A negative cchTextMax would turn into a huge size_t, so it becomes 0, and CopyText then
    // writes nothing.
    if (out.mask & HDI_TEXT)
        CopyText(it.text, out.pszText, static_cast<size_t>(std::max(0, out.cchTextMax)));
    if (out.mask & HDI_WIDTH)
        out.cxy = it.width;
    if (out.mask & HDI_FORMAT)
        out.fmt = it.fmt;
    if (out.mask & HDI_LPARAM)
        out.lParam = it.param;
    if (out.mask & HDI_IMAGE)
        out.iImage = it.image;
    if (out.mask & HDI_BITMAP)
        out.hbm = it.bitmap;
    if (out.mask & HDI_ORDER)
        out.iOrder = it.order;
}

void Paint(HWND h, HDC dc) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT client;
    GetClientRect(h, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    HGDIOBJ oldFont = SelectObject(dc, FontOf(h));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int right = 0;
    for (size_t i = 0; i < st->items.size(); ++i) {
        const HeaderItem& it = st->items[i];
        RECT r = ItemRect(h, *st, i);
        right = r.right;
        DrawEdge(dc, &r, static_cast<int>(i) == st->pressed ? BDR_SUNKENOUTER : EDGE_RAISED,
                 BF_RECT | BF_SOFT);
        RECT in{r.left + kTextPad, r.top, r.right - kTextPad, r.bottom};
        // Moves the contents with the sunken edge, so that the item looks pushed in.
        if (static_cast<int>(i) == st->pressed)
            OffsetRect(&in, 1, 1);
        int imgW = 0, imgH = 0;
        // ImageList_GetIconSize comes last because it fills imgW and imgH, which are needed only
        // if the tests before it pass.
        bool image = (it.fmt & HDF_IMAGE) && st->images && it.image >= 0 &&
                     ImageList_GetIconSize(st->images, &imgW, &imgH);
        if (image) {
            bool onRight = (it.fmt & HDF_BITMAP_ON_RIGHT) != 0;
            // For an item from 0 to 100 the padded area is 6 to 94. An image 16 wide with a margin
            // of 6 is drawn at 6 on the left, with text from 28, or at 78 on the right, with text
            // up to 72.
            int x = onRight ? in.right - imgW : in.left;
            ImageList_Draw(st->images, it.image, dc, x, in.top + (in.bottom - in.top - imgH) / 2,
                           ILD_TRANSPARENT);
            if (onRight)
                in.right -= imgW + st->bitmapMargin;
            else
                in.left += imgW + st->bitmapMargin;
        }
        UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        fmt |= (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
               : (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                          : DT_LEFT;
        // In a narrow column the padding and image can use up the whole width, and the text is
        // then left out.
        if (in.right > in.left)
            DrawTextW(dc, it.text.c_str(), static_cast<int>(it.text.size()), &in, fmt);
    }
    // What lies right of the last item is an empty button.
    if (right < client.right) {
        RECT rest{right, client.top, client.right, client.bottom};
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    SelectObject(dc, oldFont);
}

// PtInRect leaves out the right and bottom edges, so a point on a border belongs to one item only:
// with widths 50 and 80, x = 50 is in the second. An item of width 0 cannot be hit.
int HitTest(HWND h, const HeaderState& st, POINT pt) {
    for (size_t i = 0; i < st.items.size(); ++i) {
        RECT r = ItemRect(h, st, i);
        if (PtInRect(&r, pt))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// A line height of 13 gives 19. HDM_LAYOUT uses the same sum for a visible header.
int HeaderHeight(HWND header) {
    return LineHeight(FontOf(header)) + 6;
}

LRESULT CALLBACK HeaderProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case HDM_GETITEMCOUNT:
        return static_cast<LRESULT>(st->items.size());
    case HDM_INSERTITEMW: {
        auto in = reinterpret_cast<const HDITEMW*>(lParam);
        if (!in || static_cast<int>(wParam) < 0)
            return -1;
        // An index beyond the end appends: 99 with three items inserts at 3, and the result tells
        // the caller so.
        size_t at = std::min(static_cast<size_t>(static_cast<int>(wParam)), st->items.size());
        HeaderItem it;
        // Set before CopyIn, so that an order given with HDI_ORDER replaces it.
        it.order = static_cast<int>(at);
        CopyIn(*in, it);
        st->items.insert(st->items.begin() + static_cast<std::ptrdiff_t>(at), it);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
        // wParam is unsigned, so an index of -1 arrives as a huge value and fails this test too.
        if (wParam >= st->items.size())
            return FALSE;
        st->items.erase(st->items.begin() + static_cast<std::ptrdiff_t>(wParam));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEMW: {
        auto out = reinterpret_cast<HDITEMW*>(lParam);
        if (!out || wParam >= st->items.size())
            return FALSE;
        CopyOut(st->items[wParam], *out);
        return TRUE;
    }
    case HDM_SETITEMW: {
        auto in = reinterpret_cast<const HDITEMW*>(lParam);
        if (!in || wParam >= st->items.size())
            return FALSE;
        CopyIn(*in, st->items[wParam]);
        InvalidateRect(h, nullptr, TRUE);
        if (w->parent)
            InvalidateRect(w->parent, nullptr, TRUE); // the list below follows the widths
        return TRUE;
    }
    case HDM_GETITEMRECT:
        if (wParam >= st->items.size() || !lParam)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(h, *st, wParam);
        return TRUE;
    // Only works out the position and does not move the window; the caller applies the WINDOWPOS.
    // In a rectangle 200 wide and 100 high with a height of 19, the header gets 200 by 19 and the
    // rectangle's top moves down to 19 for what lies below.
    case HDM_LAYOUT: {
        auto layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        int height = (w->style & HDS_HIDDEN) ? 0 : HeaderHeight(h);
        RECT& r = *layout->prc;
        *layout->pwpos =
            WINDOWPOS{h, nullptr, r.left, r.top, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE};
        // r refers to the caller's rectangle, so it may change only after the WINDOWPOS has taken
        // the old top.
        r.top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto hit = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!hit)
            return -1;
        hit->iItem = HitTest(h, *st, hit->pt);
        hit->flags = hit->iItem >= 0 ? HHT_ONHEADER : HHT_NOWHERE;
        return hit->iItem;
    }
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = st->images;
        // Only the handle is swapped. Neither list is destroyed here, and the caller gets the old
        // one back.
        st->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(st->images);
    case HDM_GETBITMAPMARGIN:
        return st->bitmapMargin;
    case HDM_SETBITMAPMARGIN: {
        int old = st->bitmapMargin;
        st->bitmapMargin = static_cast<int>(wParam);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case WM_LBUTTONDOWN: {
        // Without HDS_BUTTONS no item becomes pressed, so WM_LBUTTONUP has nothing to do and no
        // click is sent.
        if (!(w->style & HDS_BUTTONS))
            return 0;
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        st->pressed = HitTest(h, *st, pt);
        if (st->pressed >= 0) {
            // With the capture held, the button's release arrives here even when the pointer has
            // left the window, and the pressed item does not stay sunken.
            SetCapture(h);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        // The index is kept in a local and cleared in the state first, so the messages set off by
        // ReleaseCapture and the notification already find the header released.
        int pressed = st->pressed;
        st->pressed = -1;
        if (pressed < 0)
            return 0;
        if (GetCapture() == h)
            ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        // The casts to short keep the sign: with the capture held, the pointer may be left of or
        // above the window.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Releasing over another item or outside the row cancels the click.
        if (HitTest(h, *st, pt) == pressed) {
            NMHEADERW nm{};
            nm.iItem = pressed;
            nm.iButton = 0;
            SendNotify(h, HDN_ITEMCLICKW, &nm.hdr);
        }
        return 0;
    }
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
