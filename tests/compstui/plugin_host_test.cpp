// The test kit's printer-UI host for plug-in pages: its records as a plug-in reads them (by offset, the
// interface as a table of entries) and the calls it records.
#include <printoem.h>

#include <testkit/plugin_host.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(PluginHost, APlugInReachesTheHostAsItsRecordsSay) {
    std::vector<OPTITEM> items(3);
    for (auto& i : items)
        i.cbSize = sizeof(OPTITEM);
    DEVMODEW dm{};
    testkit::PluginHost host(items, &dm);
    const BYTE* cuip = reinterpret_cast<const BYTE*>(host.CommonUiParam());
    // Fields where a plug-in reads them.
    auto at = [&](size_t offset) {
        void* p = nullptr;
        std::memcpy(&p, cuip + offset, sizeof(p));
        return p;
    };
    EXPECT_EQ(at(48), &dm);
    EXPECT_EQ(at(72), items.data());
    DWORD count = 0;
    std::memcpy(&count, cuip + 80, sizeof(count));
    EXPECT_EQ(count, 3u);
    // The items' callback at 112, with the reason of an apply.
    using Callback = LONG(APIENTRY*)(PCPSUICBPARAM, void*);
    auto callback = reinterpret_cast<Callback>(at(112));
    CPSUICBPARAM p{};
    p.cbSize = sizeof(p);
    p.Reason = CPSUICB_REASON_APPLYNOW;
    p.pCurItem = &items[1];
    EXPECT_EQ(callback(&p, host.CommonUiParam()), CPSUICB_ACTION_NONE);
    // DrvUpdateUISetting is the sixth entry of the interface's table.
    using Update = HRESULT(STDMETHODCALLTYPE*)(void*, void*, void*, DWORD, DWORD);
    void* ui = host.DriverUi();
    auto table = *static_cast<void***>(ui);
    EXPECT_EQ(reinterpret_cast<Update>(table[5])(ui, nullptr, &items[2], 0, OEMCUIP_DOCPROP), 0);
    ASSERT_EQ(host.Calls().size(), 2u);
    EXPECT_EQ(host.Calls()[0].what, "OEMCUIPCallback");
    EXPECT_EQ(host.Calls()[0].reason, CPSUICB_REASON_APPLYNOW);
    EXPECT_EQ(host.Calls()[0].item, &items[1]);
    EXPECT_EQ(host.Calls()[1].what, "DrvUpdateUISetting");
    EXPECT_EQ(host.Calls()[1].item, &items[2]);
    EXPECT_EQ(host.Calls()[1].mode, static_cast<DWORD>(OEMCUIP_DOCPROP));
    EXPECT_EQ(host.PropertySheetParam()->pPublicDM, &dm);
}

} // namespace
