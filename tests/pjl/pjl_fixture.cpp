/*
 * Prepares and dismantles the surroundings of one PJL test: the driver files in a folder of their
 * own, the test keys, and a render context whose output is captured in memory. SetUp loads neither
 * the description nor the command tables; a test does that itself, after PutCommandSource if it
 * wants its own command file. Output reads the capture without emptying it, so a test that runs
 * several jobs calls ClearOutput in between.
 */
#include "pjl_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <drvcrypt.h>
#include <uicrypt.h>
#include <uidata.h>

#include "render/description.h"

namespace pjltest {

using testkit::WinPath;

void PjlTest::SetUp() {
    MachineTest::SetUp();
    folder_ = Machine().Root() + "/driver";
    ASSERT_TRUE(CreateDirectoryW(WinPath(folder_).c_str(), nullptr));
    for (const char* file : {"WDRX7T_J.DLL", "WDRX7T_D.XPD", "WDRX7T_M.XPD"}) {
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/" + file, folder_ + "/" + file)) << file;
    }
    module_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_J.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    RdSetModuleHandle(module_);
    RdResetDescriptionDefaults();
    PjlResetKeyDefaults();
    std::string keys = testkit::SourceDir() + "/tests/pjl/fixtures/pjl_test_keys.key";
    ASSERT_TRUE(CryptKeysLoadFile(WinPath(keys).c_str()));
    pdev_ = RdAllocPdev();
    ASSERT_NE(pdev_, nullptr);
    store_ = RdCreatePageStore(1, PAGESTORE_MEMORY);
    ASSERT_NE(store_, nullptr);
    pdev_->Xl.bCapture = 1;
    pdev_->Xl.pPageStore = store_;
}

void PjlTest::TearDown() {
    // An ASSERT in SetUp can stop it halfway, so the context, the store and the module are checked
    // for null before they are released. The command tables go first because freeing them needs
    // the context.
    if (pdev_ != nullptr) {
        PjlFreeCommandTables(pdev_);
        RdFreePdev(pdev_);
    }
    if (store_ != nullptr) {
        RdDestroyPageStore(store_);
    }
    while (RdGetDescriptionRefCount() != 0) {
        RdUnloadDescription();
    }
    RdResetDescriptionDefaults();
    PjlResetKeyDefaults();
    CryptKeysUnload();
    RdSetModuleHandle(nullptr);
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
    MachineTest::TearDown();
}

bool PjlTest::PutCommandSource(const std::string& body) {
    std::string source = folder_ + "/WDRX7T_M.xpds";
    {
        // The inner scope closes the stream, so the whole source is written out before the
        // compiler reads it.
        std::ofstream out(source, std::ios::binary);
        out << "xpd command\n" << body << "\n";
    }
    std::string command = std::string(PJL_XPDC) + " '" + source + "' -o '" + folder_ + "/WDRX7T_M.XPD' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        return false;
    }
    std::string messages;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), p) != nullptr) {
        messages += buffer;
    }
    if (pclose(p) != 0) {
        ADD_FAILURE() << messages;
        return false;
    }
    return true;
}

void PjlTest::LoadDescription() {
    ASSERT_TRUE(RdLoadDescription());
    descriptionLoaded_ = true;
}

std::string PjlTest::Output() {
    DWORD size = RdStoreSize(store_);
    std::string s(size, '\0');
    DWORD read = 0;
    if (size != 0) {
        EXPECT_TRUE(RdStoreReadAt(store_, 0, s.data(), size, &read));
    }
    s.resize(read);
    return s;
}

void PjlTest::ClearOutput() {
    RdResetPageStore(store_, TRUE);
}

void PjlTest::StoreJobPin(const std::string& pin) {
    OEMDEV& o = Oem();
    CHAR text[sizeof(o.byJobPassword)] = {};
    // The PIN is cut to one byte less than the field, and the zeroed rest ends it with a NUL. The
    // cipher then works in place, so text holds the cipher bytes afterwards and cb their number.
    memcpy(text, pin.data(), std::min(pin.size(), sizeof(text) - 1));
    UICRYPTSETTINGS ui;
    UiCrypt_GetSettings(&ui);
    BYTE fallback[20];
    ASSERT_TRUE(CryptKeysGetFallbackKey(fallback));
    INT cb = UiCrypt_EncryptAes(text, sizeof(text), fallback, ui.nKeyId, ui.nModelId);
    ASSERT_GT(cb, 0);
    memcpy(o.byJobPassword, text, sizeof(text));
    o.nJobPasswordLen = static_cast<SHORT>(cb);
}

} // namespace pjltest
