// The printer's My Tab switches merged into the model's My Tab permissions, and the permission of the user's
// access kind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <drvdefaults.h>

namespace {

struct Permissions {
    BYTE open, openUser, openClient, edit, editUser, editClient;
};

Permissions Of(const CMNDCFEATURE& f) {
    return {f.byMyTab_Open, f.byMyTab_Open_User, f.byMyTab_Open_Client,
            f.byMyTab_Edit, f.byMyTab_Edit_User, f.byMyTab_Edit_Client};
}

// A byte comparison is valid because Permissions consists of six BYTE members and so has no
// padding whose contents could differ.
bool operator==(const Permissions& a, const Permissions& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(MyTabPermission, ThePrintersSwitchesMergeIntoTheModelsPermissions) {
    struct Case {
        const char* what;
        int management;
        BYTE copies[3]; // the description's own open permissions
        BYTE show, share, edit;
        Permissions result;
    } cases[] = {
        {"management: the permissions that were on take the switch",
         1,
         {1, 1, 2},
         2,
         0,
         1,
         {2, 2, 2, 1, 1, 1}},
        {"management, the switch off", 1, {1, 0, 1}, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {"no management: only the edit permissions follow", 0, {1, 1, 1}, 2, 0, 0, {1, 1, 1, 0, 0, 0}},
        {"sharing: users and clients see what the printer says", 0, {1, 1, 1}, 2, 1, 1, {1, 2, 2, 1, 0, 0}},
        {"sharing with management", 1, {2, 1, 1}, 0, 1, 1, {2, 0, 0, 1, 0, 0}},
    };
    // Sharing takes precedence over management: in the last case byMyTab_Open keeps the model's 2
    // although bShowMyTab is 0, and the switch goes to the user and client fields instead. In both
    // sharing cases editUser and editClient end at 0 although bAllowMyTabEdit is 1.
    for (const Case& c : cases) {
        auto cmn = std::make_unique<CMNDCDATA>();
        std::memset(cmn.get(), 0, sizeof(CMNDCDATA));
        CMNDCFEATURE& f = cmn->Feature;
        f.fgMyTab_Management = c.management;
        // The Open fields and their _Copy twins get the same starting value, so the expected
        // result does not depend on which of the two the merge reads.
        f.byMyTab_Open = f.byMyTab_Open_Copy = c.copies[0];
        f.byMyTab_Open_User = f.byMyTab_Open_User_Copy = c.copies[1];
        f.byMyTab_Open_Client = f.byMyTab_Open_Client_Copy = c.copies[2];
        f.byMyTab_Edit = f.byMyTab_Edit_User = f.byMyTab_Edit_Client = 1;
        DEVOPTION dev{};
        dev.bShowMyTab = c.show;
        dev.bShareMyTab = c.share;
        dev.bAllowMyTabEdit = c.edit;
        EXPECT_TRUE(Udc_ApplyMyTabPermission(cmn.get(), &dev)) << c.what;
        EXPECT_TRUE(Of(f) == c.result) << c.what;
    }
}

TEST(MyTabPermission, TheUsersAccessKindChoosesThePermission) {
    auto cmn = std::make_unique<CMNDCDATA>();
    std::memset(cmn.get(), 0, sizeof(CMNDCDATA));
    CMNDCFEATURE& f = cmn->Feature;
    f.fgMyTab_Management = 1;
    // byMyTab_Open starts off and stays off for kind 0 although bShowMyTab is 2: the switch
    // replaces a permission that is on, it does not grant one that is off. Kind 7 is given 2, like
    // kinds 1 and 2.
    f.byMyTab_Open = f.byMyTab_Open_Copy = 0;
    f.byMyTab_Open_User = f.byMyTab_Open_User_Copy = 1;
    f.byMyTab_Open_Client = f.byMyTab_Open_Client_Copy = 1;
    DEVOPTION dev{};
    dev.bShowMyTab = 2;
    for (auto [kind, expected] : {std::pair<BYTE, BYTE>{0, 0}, {1, 2}, {2, 2}, {7, 2}}) {
        f.byMyTab_AccessKind = kind;
        BYTE permission = 99;
        EXPECT_TRUE(Udc_GetMyTabPermission(nullptr, &dev, cmn.get(), &permission));
        EXPECT_EQ(permission, expected) << int(kind);
    }
    // The marker 99 must survive, so a call that fails for want of a capability record leaves the
    // caller's byte untouched.
    BYTE permission = 99;
    EXPECT_FALSE(Udc_GetMyTabPermission(nullptr, &dev, nullptr, &permission));
    EXPECT_FALSE(Udc_GetMyTabPermission(nullptr, &dev, cmn.get(), nullptr));
    EXPECT_FALSE(Udc_ApplyMyTabPermission(cmn.get(), nullptr));
    EXPECT_FALSE(Udc_ApplyMyTabPermission(nullptr, &dev));
    EXPECT_EQ(permission, 99);
}

} // namespace
