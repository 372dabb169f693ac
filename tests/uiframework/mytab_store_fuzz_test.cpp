// Replays the kept settings files and stored arrangements through the My Tab import, export and moves, and a
// fixed set of variations of them, under the sanitizers of the build. Whatever an input holds, what is stored
// is a well-formed arrangement: whole entries, one -1, positive ids, a 0 at the end and nowhere before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "framework/uimytabmenu.h"
#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Bytes;

std::vector<std::pair<std::string, Bytes>> Corpus() {
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(testkit::SourceDir() +
                                                                 "/tests/uiframework/mytab_store_corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(entry.path().filename().string(),
                            Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return inputs;
}

// Variations: bytes flipped, cut and repeated, with a fixed seed.
std::vector<Bytes> Variations(const Bytes& input) {
    std::vector<Bytes> out{input};
    std::mt19937 rng(34);
    for (int i = 0; i < 6; i++) {
        Bytes v = input;
        if (!v.empty()) {
            for (int k = 0; k < 3; k++)
                v[rng() % v.size()] = static_cast<BYTE>(rng());
            if (i % 2)
                v.resize(rng() % (v.size() + 1));
            else
                v.insert(v.end(), input.begin(), input.end());
        }
        out.push_back(v);
    }
    return out;
}

void ExpectWellFormed(const std::optional<Bytes>& stored) {
    if (!stored)
        return;
    ASSERT_EQ(stored->size() % 4, 0u);
    ASSERT_GE(stored->size(), 8u);
    std::vector<int32_t> ids(stored->size() / 4);
    std::memcpy(ids.data(), stored->data(), stored->size());
    EXPECT_EQ(ids.back(), 0);
    int separators = 0;
    for (size_t i = 0; i + 1 < ids.size(); i++) {
        EXPECT_NE(ids[i], 0);
        if (ids[i] == -1)
            separators++;
        else
            EXPECT_GT(ids[i], 0);
    }
    EXPECT_EQ(separators, 1);
}

class MyTabStoreFuzzReplay : public mytabtest::MyTabSheetTest {};

TEST_F(MyTabStoreFuzzReplay, KeptInputsAndTheirVariationsImportExportAndMoveClean) {
    const std::string iniHost = Machine().Host(u"C:\\fuzz.ini");
    for (const auto& [name, input] : Corpus()) {
        SCOPED_TRACE(name);
        for (const Bytes& v : Variations(input)) {
            // As a settings file, imported with sharing off and on.
            for (BYTE share : {0, 1}) {
                std::ofstream(iniHost, std::ios::binary)
                    .write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
                Switches(1, share, 1, 1);
                DeleteValues(u"MyTabData");
                MyTabImportIni(admin_, admin_, u"C:\\fuzz.ini", Dev());
                Dev()->bShareMyTab = share;
                ExpectWellFormed(share ? PrinterValue(u"MyTabData") : UserValue(u"MyTabData"));
            }
            // As stored bytes: exported, published, and moved in the state's buffer.
            PutUserValue(u"MyTabData", REG_BINARY, v);
            Switches(1, 1, 1, 1);
            MyTabExportIni(admin_, admin_, u"C:\\fuzz.ini", Dev());
            MyTabStoreSharedLayout(Ctx(), 1);
            std::fill(layout_.begin(), layout_.end(), 0);
            if (!v.empty())
                std::memcpy(layout_.data(), v.data(), std::min(v.size(), layout_.size() * 4));
            const INT room = MyTabLayoutRoom(&state_);
            for (UINT cmd = MYTAB_CMD_ADDLEFT; cmd <= MYTAB_CMD_DELETE; cmd++)
                MyTabLayoutCommand(layout_.data(), room, 1001, cmd);
            MyTabSaveLayout(Ctx());
            std::optional<Bytes> saved = UserValue(u"MyTabData");
            ASSERT_TRUE(saved.has_value());
            EXPECT_LE(saved->size(), static_cast<size_t>(room) * 4);
        }
    }
}

} // namespace
