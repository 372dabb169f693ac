// The host's common items of a plug-in document sheet follow the private settings whenever the rules have
// run on a page: orientation, N-up and duplex by their option data, copies and collation, and the public
// fields beside them.
#include "basic_page_fixture.hpp"

#include <compstui.h>

namespace {

using basictest::BasicPageTest;

// The OPTITEM points at this object's own type, which points at the vector's storage, so an Item
// must stay alive and in place while any copy of its item is in use.
struct Item {
    std::vector<OPTPARAM> params;
    OPTTYPE type{};
    OPTITEM item{};
    Item(DWORD dmPubId, std::vector<LPWSTR> data, LONG sel) {
        for (LPWSTR d : data) {
            OPTPARAM p{};
            p.pData = d;
            params.push_back(p);
        }
        type.Count = static_cast<WORD>(params.size());
        // Taken only after the loop, since push_back can move the array.
        type.pOptParam = params.data();
        item.DMPubID = static_cast<BYTE>(dmPubId);
        item.pOptType = &type;
        item.Sel = sel;
    }
};

// Packs an integer id into a pointer, as MAKEINTRESOURCE does; it must not be dereferenced as
// text.
LPWSTR Id(WORD id) {
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id));
}

} // namespace

TEST_F(BasicPageTest, APluginSheetsCommonItemsFollowThePrivateSettings) {
    sheettest::PluginDocSheet doc;
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), doc.oem.get(), admin_), nullptr);
    POEMDEV p = doc.oem.get();
    p->nOrientation = 2;
    p->bNup = 1;
    p->nNup = 1;
    p->nCopies = 4;
    p->bCollate = 0;
    DEVMODEW pub = {};
    pub.dmSize = sizeof(DEVMODEW);
    // Starts as portrait against the private landscape (2), so the later check for 2 needs a real
    // update.
    pub.dmOrientation = 1;
    doc.host.cuip.Put<PDEVMODEW>(48, &pub);
    Item orientation(DMPUB_ORIENTATION, {Id(64753), Id(64754)}, 0);
    Item nup(DMPUB_NUP, {Id(64865), Id(64866), Id(64867)}, 0);
    // Options are named by string here, and the selection starts at 2 so that ending at 0 proves a
    // change.
    Item duplex(DMPUB_DUPLEX,
                {const_cast<LPWSTR>(u"None"), const_cast<LPWSTR>(u"DuplexNoTumble"),
                 const_cast<LPWSTR>(u"DuplexTumble")},
                2);
    // Without option parameters, Sel holds the number itself: 1 copy becomes 4.
    Item copies(DMPUB_COPIES_COLLATE, {}, 1);
    // These are copies, so results appear in this array, not in the Item objects.
    OPTITEM items[] = {orientation.item, nup.item, duplex.item, copies.item};
    doc.Items(items, 4);
    context_ = reinterpret_cast<LPARAM>(doc.record.Bytes());
    OpenSheet();
    EXPECT_EQ(items[0].Sel, 1) << "landscape";
    EXPECT_EQ(pub.dmOrientation, 2);
    EXPECT_EQ(items[1].Sel, 1) << "two pages a sheet";
    EXPECT_EQ(items[2].Sel, 0) << "one-sided";
    EXPECT_EQ(items[3].Sel, 4) << "copies";
    EXPECT_EQ(items[3].Flags & OPTIF_ECB_CHECKED, 0u) << "not collated";
    DestroyWindow(sheet_);
    sheet_ = nullptr;
}
