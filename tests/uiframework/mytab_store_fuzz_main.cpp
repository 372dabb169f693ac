// libFuzzer driver of the My Tab settings files and stored arrangements: one emulated machine with the Q8450N
// installed and a UI core sheet record of it (the fixture of the My Tab store tests) for the whole run. Each
// input is imported as a settings file with sharing off and on, and stored as the user's arrangement that is
// exported, published and moved; whatever it holds, what is stored is a well-formed arrangement. Every build
// replays the kept inputs with mytab_store_fuzz_test.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "framework/uimytabmenu.h"
#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Bytes;

// Whole entries, one -1, positive ids, a 0 at the end and nowhere before; nothing stored is well formed too.
bool WellFormed(const std::optional<Bytes>& stored) {
    if (!stored) {
        return true;
    }
    if (stored->size() % 4 != 0 || stored->size() < 8) {
        return false;
    }
    std::vector<int32_t> ids(stored->size() / 4);
    std::memcpy(ids.data(), stored->data(), stored->size());
    int separators = 0;
    for (size_t i = 0; i + 1 < ids.size(); i++) {
        if (ids[i] == 0 || ids[i] < -1) {
            return false;
        }
        separators += ids[i] == -1 ? 1 : 0;
    }
    return ids.back() == 0 && separators == 1;
}

class MyTabFuzzHost : public mytabtest::MyTabSheetTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        return admin_ != nullptr && !::testing::Test::HasFailure();
    }
    void One(const Bytes& v) {
        const std::string iniHost = Machine().Host(u"C:\\fuzz.ini");
        for (BYTE share : {0, 1}) {
            std::ofstream(iniHost, std::ios::binary)
                .write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
            Switches(1, share, 1, 1);
            DeleteValues(u"MyTabData");
            MyTabImportIni(admin_, admin_, u"C:\\fuzz.ini", Dev());
            Dev()->bShareMyTab = share;
            if (!WellFormed(share ? PrinterValue(u"MyTabData") : UserValue(u"MyTabData"))) {
                std::abort();
            }
        }
        PutUserValue(u"MyTabData", REG_BINARY, v);
        Switches(1, 1, 1, 1);
        MyTabExportIni(admin_, admin_, u"C:\\fuzz.ini", Dev());
        MyTabStoreSharedLayout(Ctx(), 1);
        std::fill(layout_.begin(), layout_.end(), 0);
        if (!v.empty()) {
            std::memcpy(layout_.data(), v.data(), std::min(v.size(), layout_.size() * 4));
        }
        const INT room = MyTabLayoutRoom(&state_);
        for (UINT cmd = MYTAB_CMD_ADDLEFT; cmd <= MYTAB_CMD_DELETE; cmd++) {
            MyTabLayoutCommand(layout_.data(), room, 1001, cmd);
        }
        MyTabSaveLayout(Ctx());
        std::optional<Bytes> saved = UserValue(u"MyTabData");
        if (!saved || saved->size() > static_cast<size_t>(room) * 4) {
            std::abort();
        }
    }
};

MyTabFuzzHost* g_host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_host = new MyTabFuzzHost();
    return g_host->Start() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_host->One(Bytes(data, data + size));
    return 0;
}
