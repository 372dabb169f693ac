// The document and device property sheets of the UI core: the context (modes, rights, self check, the work
// area), the page list by the My Tab permission, and the sheets as the system opens them through the built
// UI core with the logging stand-in of the UI procedure library (pages, forwarding, OK and Cancel, the
// device sheets' stores).
#include <gtest/gtest.h>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <drvcrypt.h>
#include <drvdefaults.h>
#include <printerkey.h>
#include <testkit/gdi.hpp>
#include <testkit/recording_printer.hpp>
#include <testkit/ui.hpp>
#include <udccontext.h>
#include <uicrypt.h>
#include <uidata.h>
#include <winplat/compstui.hpp>
#include <winplat/propsheet.hpp>
#include <winplat/spooler.hpp>

#include "dmcontainer_fixture.hpp"
#include "password_record.hpp"
#include "udcprinter.h"
#include "udcsheet.h"

namespace {

using namespace dmtest;
using Ids = std::vector<DWORD>;

// Template ids in the order the context lists its pages, without the My Tab page. The tests
// compare whole vectors, so a page that is moved, added or dropped fails them, not just one with a
// wrong id.
const Ids kDocumentPages = {100, 101, 112, 190, 105, 187};

// Reads no further than cPages, since entries of aPages past that count are not part of the list.
// p must not be null, so the callers assert the context first.
Ids PageIds(const UDCCONTEXT* p) {
    Ids ids;
    for (DWORD i = 0; i < p->cPages; ++i)
        ids.push_back(p->aPages[i].dwTemplateId);
    return ids;
}

// Puts template 800, the My Tab page, in front of the given pages, so kDocumentPages becomes 800,
// 100, 101, 112, 190, 105, 187.
Ids WithMyTab(const Ids& rest) {
    Ids ids = {800};
    ids.insert(ids.end(), rest.begin(), rest.end());
    return ids;
}

// Copies four bytes out of the byte array with memcpy, so the offset needs no alignment and no
// pointer cast is read through. The caller keeps at + 4 within bySheetWork.
DWORD WorkU32(const UDCCONTEXT* p, size_t at) {
    DWORD v = 0;
    std::memcpy(&v, p->bySheetWork + at, 4);
    return v;
}

// The valid flag of the machine's shared DEVMODE cache, read through its named section (~0 without one).
DWORD SharedCacheValid() {
    // Stays ~0 as well when the section opens but its view cannot be mapped, so a test that
    // expects 0 or 1 passes only after the flag was really read.
    DWORD valid = 0xFFFFFFFF;
    HANDLE section = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"WDRX7T_C.PrinterInfoCache");
    if (!section)
        return valid;
    // A length of 0 maps the section to its end. The flag is its first four bytes, copied out
    // before the view is unmapped.
    if (auto* view = static_cast<const BYTE*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0))) {
        std::memcpy(&valid, view, 4);
        UnmapViewOfFile(view);
    }
    CloseHandle(section);
    return valid;
}

// A top-level window that counts the WM_DEVMODECHANGE broadcasts naming a printer.
class DevModeWatcher {
public:
    // Registers its class under a fixed name and makes one window of it. The window keeps a
    // pointer to this object, so the watcher must stay where it was built for as long as the
    // window lives.
    explicit DevModeWatcher(std::u16string printer) : printer_(std::move(printer)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"SheetDevModeWatcher";
        RegisterClassExW(&wc);
        // No parent and no message-only parent: broadcasts go to top-level windows, so a
        // message-only window would miss them. The window is not shown and needs no painting.
        hwnd_ = CreateWindowExW(0, u"SheetDevModeWatcher", u"watcher", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, wc.hInstance, nullptr);
        // Messages sent while CreateWindowExW still runs arrive before this pointer is stored,
        // which is why Proc tests self for null.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~DevModeWatcher() {
        // The window goes before its class, because UnregisterClassW fails while a window of the
        // class exists. After the destructor the name is free for the next watcher.
        DestroyWindow(hwnd_);
        UnregisterClassW(u"SheetDevModeWatcher", GetModuleHandleW(nullptr));
    }
    int Count() const { return count_; }

private:
    // Finds its watcher through the window's user data and counts a WM_DEVMODECHANGE whose lParam
    // text equals the printer's name. Broadcasts for other printers, or without a name, go on to
    // DefWindowProcW and leave the count alone.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<DevModeWatcher*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        // The tests for self and l come before the comparison, which reads the text behind l. With
        // a std::u16string on the left the contents are compared, not the addresses.
        if (m == WM_DEVMODECHANGE && self && l && self->printer_ == reinterpret_cast<LPCWSTR>(l)) {
            ++self->count_;
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }
    std::u16string printer_;
    HWND hwnd_ = nullptr;
    int count_ = 0;
};

// ---- The context, made by the UI core's own code with the built driver beside it -------------------------

class SheetContextTest : public DmContainerTest {
protected:
    // The administrator's right is granted before the printer is opened, since the open asks for
    // PRINTER_ALL_ACCESS. A test that needs another right sets it and opens the printer again.
    void SetUp() override {
        DmContainerTest::SetUp();
        Machine().Set("admin", "1");
        h_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(h_, nullptr);
    }
    // Destroys the contexts gathered by Keep before the base class takes the test machine down. A
    // test that destroys a context itself has to take it out of made_ first.
    void TearDown() override {
        for (PUDCCONTEXT p : made_)
            Udc_DestroyContext(p);
        DmContainerTest::TearDown();
    }
    // Fills a document header and passes it as the first argument of Udc_CreateContext with no
    // device header beside it, which makes a document context. Without pszName the header carries
    // the fixture's printer name.
    PUDCCONTEXT Document(DWORD fMode, PDEVMODEW pdmIn = nullptr, LPWSTR pszName = nullptr) {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = h_;
        header.pszPrinterName = pszName ? pszName : const_cast<LPWSTR>(Name());
        header.pdmIn = pdmIn;
        header.fMode = fMode;
        return Keep(Udc_CreateContext(&header, nullptr));
    }
    // The device header goes in as the second argument. Unlike Document, a null name is passed on
    // as null, and the context is still expected to hold the printer's name, which then has to
    // come from the handle.
    PUDCCONTEXT Device(WORD wFlags, LPWSTR pszName = nullptr) {
        DEVICEPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.Flags = wFlags;
        header.hPrinter = h_;
        header.pszPrinterName = pszName;
        return Keep(Udc_CreateContext(nullptr, &header));
    }
    // Records a context for TearDown and returns it unchanged. Null passes through unrecorded, so
    // a refused creation can be wrapped in the same call.
    PUDCCONTEXT Keep(PUDCCONTEXT p) {
        if (p)
            made_.push_back(p);
        return p;
    }
    HANDLE h_ = nullptr;
    std::vector<PUDCCONTEXT> made_;
};

// Runs both header kinds through one table. DM_ADVANCED wins over DM_USER_DEFAULT, so both
// together give mode 1 and DM_USER_DEFAULT without it gives 2; a device header gives mode 3 and
// kind 256. The no-permission flag of either kind clears bWritable and leaves the mode as it was.
TEST_F(SheetContextTest, HeadersDecideModeRightsAndKind) {
    struct Row {
        bool device;
        DWORD flags; // fMode, or the device header's flags
        DWORD mode, writable, kind;
    } rows[] = {
        {false, DM_IN_BUFFER | DM_OUT_BUFFER, 0, 1, 0},
        {false, DM_ADVANCED | DM_USER_DEFAULT, 1, 1, 0},
        {false, DM_USER_DEFAULT, 2, 1, 0},
        {false, DM_NOPERMISSION | DM_OUT_BUFFER, 0, 0, 0},
        {true, 0, 3, 1, 256},
        {true, DPS_NOPERMISSION, 3, 0, 256},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.device ? "device " : "document ") << r.flags);
        PUDCCONTEXT p = r.device ? Device(static_cast<WORD>(r.flags)) : Document(r.flags);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Udc_CheckContext(p));
        EXPECT_EQ(p->dwSheetMode, r.mode);
        EXPECT_EQ(p->bWritable, r.writable);
        EXPECT_EQ(p->wKind, r.kind);
        // fMode is kept for document sheets alone. A device context shows 0 there even when its
        // header carried DPS_NOPERMISSION.
        EXPECT_EQ(p->fMode, r.device ? 0u : r.flags);
        // The sheets that edit defaults are mode 2, the user's, and mode 3, the device's; modes 0
        // and 1 edit the settings of a document.
        EXPECT_EQ(p->bDefaultsSheet, r.mode == 2 || r.mode == 3 ? 1u : 0u);
        EXPECT_EQ(std::u16string(p->szPrinterName), std::u16string(Name()));
        // pWorking and pInitial point into the context block itself, so copying the block to
        // another address would leave them pointing at the old one.
        EXPECT_EQ(p->pWorking, &p->Working);
        EXPECT_EQ(p->pInitial, &p->Initial);
        // Right after creation the initial settings are a byte copy of the working ones, padding
        // included, which is what memcmp over the full size requires.
        EXPECT_EQ(std::memcmp(&p->Initial, &p->Working, sizeof(p->Working)), 0);
        EXPECT_TRUE(Udc_IsValidDMode(&p->Working.DrvDevMode.dmPublic));
        EXPECT_EQ(std::u16string(p->szHelpFile), u"WDRX7T__.HLP");
        // Only the end of the path is compared, because the folder before it depends on the
        // machine. The size test comes first, since the subtraction in the compare would wrap
        // around for a path shorter than the tail.
        std::u16string help = p->szHelpPath, tail = u"\\3\\WDRX7T__.HLP";
        EXPECT_TRUE(help.size() > tail.size() &&
                    help.compare(help.size() - tail.size(), tail.size(), tail) == 0)
            << std::string(help.begin(), help.end());
        EXPECT_EQ(p->dwStoreRequest, 0u);
        for (DWORD i = 0; i < p->cPages; ++i)
            EXPECT_EQ(p->aPages[i].dwFlags & UDCPAGE_HASHELP, UDCPAGE_HASHELP);
        // The list is checked for device sheets alone; the document list depends on the My Tab
        // permission and has a test of its own.
        if (r.device) {
            EXPECT_EQ(PageIds(p), (Ids{102, 107}));
        }
    }
}

TEST_F(SheetContextTest, NullSmallAndForeignHeadersGiveNoContextOrTheirFallback) {
    EXPECT_EQ(Udc_CreateContext(nullptr, nullptr), nullptr);
    DOCUMENTPROPERTYHEADER doc{};
    // One byte short of the structure is enough for a refusal, so cbSize is taken as the size the
    // caller really provides. The device header below is held to the same rule.
    doc.cbSize = sizeof(doc) - 1;
    doc.hPrinter = h_;
    EXPECT_EQ(Keep(Udc_CreateContext(&doc, nullptr)), nullptr);
    DEVICEPROPERTYHEADER dev{};
    dev.cbSize = sizeof(dev) - 1;
    dev.hPrinter = h_;
    EXPECT_EQ(Keep(Udc_CreateContext(nullptr, &dev)), nullptr);

    // Names that do not fit the context's field are not cut to another printer's name: the handle names it.
    for (size_t length : {260u, 300u, 1000u}) {
        std::u16string longName(length, u'N');
        PUDCCONTEXT p = Document(0, nullptr, longName.data());
        ASSERT_NE(p, nullptr) << length;
        EXPECT_EQ(std::u16string(p->szPrinterName), std::u16string(Name())) << length;
        p = Device(0, longName.data());
        ASSERT_NE(p, nullptr) << length;
        EXPECT_EQ(std::u16string(p->szPrinterName), std::u16string(Name())) << length;
    }

    // A foreign DEVMODE in a block of exactly its size: the working settings are the driver's.
    auto* foreign = static_cast<DEVMODEW*>(std::calloc(1, sizeof(DEVMODEW)));
    // calloc leaves dmDriverExtra at 0, so the block ends with the public part. Code that looked
    // for private driver data behind it would read past the allocation, which ASan reports.
    foreign->dmSize = sizeof(DEVMODEW);
    foreign->dmSpecVersion = 0x401;
    foreign->dmCopies = 4;
    foreign->dmFields = DM_COPIES;
    PUDCCONTEXT p = Document(DM_IN_BUFFER | DM_OUT_BUFFER, foreign);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Udc_IsValidDMode(&p->Working.DrvDevMode.dmPublic));
    // The foreign block had no private data, yet the working copy must declare the driver's full
    // private size. The result is therefore a DEVMODE built by the driver and not a copy of the
    // input.
    EXPECT_EQ(p->Working.DrvDevMode.dmPublic.dmDriverExtra, DRVDEVMODE_DRIVEREXTRA);
    std::free(foreign);
}

// Breaks one field at a time and restores it before the next, so each refusal has a single cause.
// The check that succeeds after the last restore proves that nothing else had been left broken.
TEST_F(SheetContextTest, CheckRefusesTamperedAndForeignBlocks) {
    PUDCCONTEXT p = Document(0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Udc_CheckContext(p));
    p->cbSize = UDCCONTEXT_SIZE - 1;
    EXPECT_FALSE(Udc_CheckContext(p));
    p->cbSize = UDCCONTEXT_SIZE;
    // A pointer 8 bytes into the block is a readable address, so the refusal has to come from
    // comparing pSelfEnd with the block's start and not from a failed read.
    p->pSelfEnd = reinterpret_cast<PUDCCONTEXT>(reinterpret_cast<LPBYTE>(p) + 8);
    EXPECT_FALSE(Udc_CheckContext(p));
    p->pSelfEnd = p;
    p->pSelf = nullptr;
    EXPECT_FALSE(Udc_CheckContext(p));
    p->pSelf = p;
    EXPECT_TRUE(Udc_CheckContext(p));

    // A block that looks like a context but was not made by the UI core, and values that point nowhere.
    auto copy = std::make_unique<UDCCONTEXT>();
    // The copy keeps the size field, and its self pointers are then set to its own address, so it
    // passes the tests tried above. What is left to tell it apart is that Udc_CreateContext did
    // not make it.
    std::memcpy(copy.get(), p, sizeof(UDCCONTEXT));
    copy->pSelf = copy.get();
    copy->pSelfEnd = copy.get();
    EXPECT_FALSE(Udc_CheckContext(copy.get()));
    EXPECT_FALSE(Udc_CheckContext(nullptr));
    // Address 0x10 is not null but cannot be read. The check must return false for it without
    // faulting.
    EXPECT_FALSE(Udc_CheckContext(reinterpret_cast<const VOID*>(static_cast<ULONG_PTR>(0x10))));

    // A destroyed context is refused without being read (ASan would report the read).
    made_.clear();
    // The fixture's list was emptied just before, so TearDown does not destroy p once more; the
    // two destroys written here are the whole sequence under test.
    Udc_DestroyContext(p);
    EXPECT_FALSE(Udc_CheckContext(p));
    Udc_DestroyContext(p); // a second destroy is ignored
}

// Permission 0 leaves the My Tab page out, 1 puts it in front of the other pages and 2 shows it
// alone. The two flags in the work area must agree with the list: shown is 1 for both 1 and 2,
// only is 1 for 2.
TEST_F(SheetContextTest, ThePageListFollowsTheMyTabPermissionOfTheAccessKind) {
    // The description data is shared, so the fields are changed in place. They have to be set
    // before Document is called, because the page list is taken from the context that call
    // returns.
    PCMNDCFEATURE f = &Udc_GetCmnDcData()->Feature;
    // With management off, the permission comes from the byMyTab_Open fields set below and not
    // from the printer's device options.
    f->fgMyTab_Management = 0;
    struct Row {
        BYTE open;
        Ids pages;
        DWORD shown, only;
    } rows[] = {
        {0, kDocumentPages, 0, 0},
        {1, WithMyTab(kDocumentPages), 1, 0},
        {2, {800}, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.open));
        f->byMyTab_Open = r.open;
        // The user's and the client's fields stay 0, so a list built from the wrong field would
        // show no My Tab page and fail the rows for 1 and 2.
        f->byMyTab_Open_User = 0;
        f->byMyTab_Open_Client = 0;
        PUDCCONTEXT p = Document(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(f->byMyTab_AccessKind, 0); // the test's user administers the printer
        EXPECT_EQ(PageIds(p), r.pages);
        EXPECT_EQ(WorkU32(p, SHEETWORK_MYTAB_SHOWN), r.shown);
        EXPECT_EQ(WorkU32(p, SHEETWORK_MYTAB_ONLY), r.only);
        // The titles are the description's display strings.
        for (DWORD i = 0; i < p->cPages; ++i) {
            // Page 100 is the one whose title is checked. In the last row the list holds page 800
            // alone, so no title is compared there.
            if (p->aPages[i].dwTemplateId == 100) {
                EXPECT_EQ(std::u16string(p->aPages[i].szTitle), u"Basic");
            }
        }
    }
}

// The administrator's and the client's fields are 0 and the user's is 2. A list of page 800 alone
// can therefore come from the user's field and from no other.
TEST_F(SheetContextTest, AUserWithoutTheRightToAdministerSeesTheUsersPermission) {
    PCMNDCFEATURE f = &Udc_GetCmnDcData()->Feature;
    f->fgMyTab_Management = 0;
    f->byMyTab_Open = 0;
    f->byMyTab_Open_Client = 0;
    f->byMyTab_Open_User = 2;
    Machine().Set("admin", "0");
    // The printer is opened again after the right was taken away, with the fixture's default
    // access, so that the context is made from a handle of a plain user.
    h_ = Open();
    ASSERT_NE(h_, nullptr);
    PUDCCONTEXT p = Document(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(f->byMyTab_AccessKind, 1);
    EXPECT_EQ(PageIds(p), (Ids{800}));
}

// Calls Udc_GetMyTabPermission directly with a device option record and description data built in
// the test. kind is 0 for an administrator, 1 for a user and 2 for a client. The three copy fields
// matter in the management rows, where a copy of 1 lets bShowMyTab replace the stored value and a
// copy of 0 keeps it.
TEST_F(SheetContextTest, TheDevicesSettingsDecideThePermissions) {
    struct Row {
        const char* what;
        INT management;
        BYTE openCopy, userCopy, clientCopy;
        // show, share and allowEdit are the printer's device options. allowEdit is handed to the
        // three edit results, but with share set the user and the client get 0: share 1 and
        // allowEdit 1 give 1, 0, 0, while share 0 and allowEdit 1 give 1, 1, 1.
        BYTE show, share, allowEdit;
        BYTE kind;
        BYTE permission;
        BYTE edit, editUser, editClient;
    } rows[] = {
        {"administrator, 0", 0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1},
        {"administrator, only", 0, 1, 1, 1, 0, 0, 0, 0, 2, 0, 0, 0},
        {"client, shown", 0, 1, 1, 1, 0, 0, 0, 2, 1, 0, 0, 0},
        {"management: user copy 1 takes bShowMyTab", 1, 0, 1, 0, 2, 0, 0, 1, 2, 0, 0, 0},
        {"management: a copy of 0 keeps its value", 1, 0, 0, 0, 2, 0, 0, 1, 1, 0, 0, 0},
        {"sharing gives users bShowMyTab", 0, 0, 0, 0, 2, 1, 1, 1, 2, 1, 0, 0},
        {"sharing gives clients bShowMyTab", 0, 0, 0, 0, 0, 1, 1, 2, 0, 1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto dc = std::make_unique<CMNDCDATA>();
        CMNDCFEATURE& f = dc->Feature;
        f.fgMyTab_Management = r.management;
        // For kinds 0 and 2 the expected permission is put into the field of that kind, and the
        // user's field is fixed at 1. A user row that expects 2 can therefore be met only through
        // bShowMyTab, which is 2 there; the row with user copy 0 has the same option and stays at
        // 1.
        f.byMyTab_Open = r.kind == 0 ? r.permission : 0;
        f.byMyTab_Open_User = 1;
        f.byMyTab_Open_Client = r.kind == 2 ? r.permission : 1;
        f.byMyTab_Open_Copy = r.openCopy;
        f.byMyTab_Open_User_Copy = r.userCopy;
        f.byMyTab_Open_Client_Copy = r.clientCopy;
        f.byMyTab_AccessKind = r.kind;
        DEVOPTION dev{};
        dev.bShowMyTab = r.show;
        dev.bShareMyTab = r.share;
        dev.bAllowMyTabEdit = r.allowEdit;
        // 0xFF is no value of the table, so a call that reports success without writing the
        // permission fails the comparison.
        BYTE permission = 0xFF;
        // The printer handle is null in this call: the option record and the description data
        // passed in are enough to decide the permission.
        ASSERT_TRUE(Udc_GetMyTabPermission(nullptr, &dev, dc.get(), &permission));
        EXPECT_EQ(permission, r.permission);
        EXPECT_EQ(f.byMyTab_Edit, r.edit);
        EXPECT_EQ(f.byMyTab_Edit_User, r.editUser);
        EXPECT_EQ(f.byMyTab_Edit_Client, r.editClient);
    }
    auto dc = std::make_unique<CMNDCDATA>();
    DEVOPTION dev{};
    BYTE permission = 0;
    // The description data and the result pointer are both required, and Udc_ApplyMyTabPermission
    // refuses a null first argument. In these cases the functions return false instead of reading
    // through the null pointer.
    EXPECT_FALSE(Udc_GetMyTabPermission(nullptr, &dev, nullptr, &permission));
    EXPECT_FALSE(Udc_GetMyTabPermission(nullptr, &dev, dc.get(), nullptr));
    EXPECT_FALSE(Udc_ApplyMyTabPermission(nullptr, &dev));
}

// A client of a print server: the connection's pages follow the client's My Tab permission.
class ClientSheetContextTest : public SheetContextTest {
protected:
    // The server name has to be in setup_ before SetUp runs, because the base fixture's SetUp and
    // QueueNameOf both work from that record.
    ClientSheetContextTest() { setup_.server = u"PRINTSRV"; }
    // Calls DmContainerTest::SetUp and passes over SheetContextTest's, which would open the
    // printer with PRINTER_ALL_ACCESS. Here the queue name is taken from the setup with its
    // server, and the connection is opened with the default access.
    void SetUp() override {
        DmContainerTest::SetUp();
        Machine().Set("admin", "1");
        name_ = testkit::QueueNameOf(setup_);
        h_ = Open();
        ASSERT_NE(h_, nullptr);
    }
};

TEST_F(ClientSheetContextTest, AClientSeesItsOwnPermission) {
    // If the handle did not count as a connection, the rest of the test would exercise the
    // administrator's permission instead, so this is asserted first.
    ASSERT_EQ(Udc_IsPrinterConnection(h_), 1);
    PCMNDCFEATURE f = &Udc_GetCmnDcData()->Feature;
    f->fgMyTab_Management = 0;
    // The administrator's and the user's fields are both 2, which would show page 800 alone. The
    // full lists expected for client values 0 and 1 can therefore come only from the client's
    // field.
    f->byMyTab_Open = 2;
    f->byMyTab_Open_User = 2;
    for (BYTE client : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(client));
        f->byMyTab_Open_Client = client;
        PUDCCONTEXT p = Document(0);
        ASSERT_NE(p, nullptr);
        // The access kind is 2 although the test's user was given the administrator's right: for a
        // connection, being a client decides.
        EXPECT_EQ(f->byMyTab_AccessKind, 2);
        EXPECT_EQ(PageIds(p), client == 0   ? kDocumentPages
                              : client == 1 ? WithMyTab(kDocumentPages)
                                            : Ids{800});
    }
}

// ---- The sheets as the system opens them ------------------------------------------------------------------

// What a page got when the sheet made it, read back from the page's window.
struct SeenPage {
    // Taken from the page record's pszTemplate, which holds an integer resource id. It stays 0 for
    // a page whose window has no record.
    DWORD id = 0;
    DWORD flags = 0;
    HINSTANCE instance = nullptr;
    std::u16string title;
    HICON icon = nullptr;
    int kind = -1; // the kind word of the context behind the page's lParam, -1 without one
};

// Installs a printer with the built driver, loads its UI core into the test process and opens the
// sheets through the system's print calls. ui_ runs a script once a sheet is open, log_ holds the
// lines the UI procedure library writes, and core_ and h_ stay open between Install and Uninstall.
// Scripts run inside the call that opened the sheet, so they can write to the test's local
// variables.
class SheetTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Machine().Set("admin", "1");
        setup_.tcp = true; // a printer with a network address
        // A problem that the UI driver reports becomes a test failure but does not stop the test,
        // so the cleanup after it still runs.
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        // An ASSERT that fails inside Install ends only Install. gtest notices the fatal failure
        // after SetUp, skips the test body and still calls TearDown, so Uninstall has to cope with
        // handles that were not yet set.
        Install(WDRX7T_UIPRINT_DIR);
    }
    void TearDown() override {
        // The refusal hook and the environment variables belong to the process and not to the
        // fixture. Left in place they would change how the next test's sheets behave.
        winplat::compstui::SetAddPageRefusal(nullptr);
        for (const char16_t* name :
             {u"WDRX7T_STANDIN_PAGEANSWER", u"WDRX7T_STANDIN_TITLE", u"WDRX7T_STANDIN_HFSIZE",
              u"WDRX7T_STANDIN_SHEETINIT", u"WDRX7T_STANDIN_AUTOACQ"})
            SetEnvironmentVariableW(name, nullptr);
        Uninstall();
        ui_.reset();
        MachineTest::TearDown();
    }
    // Installs the printer, loads the core from the same folder, names it as the own module, loads
    // the description data and opens the printer, in that order. A test may call it again for
    // another folder, but only after Uninstall.
    void Install(const std::string& dir) {
        setup_.driverDir = dir;
        setup_.link = true;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        log_ = std::make_unique<testkit::CallLog>();
        name_ = setup_.printerName;
        std::u16string core = testkit::WinPath(dir + "/WDRX7T_C.DLL");
        core_ = LoadLibraryW(core.c_str());
        ASSERT_NE(core_, nullptr);
        // The own module is set before the description data is loaded, and Uninstall frees the
        // data before it clears the module again.
        Udc_SetOwnModule(core_);
        Udc_LoadDescriptionData();
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name_.data(), &h_, &defaults));
    }
    // Undoes Install from the printer handle back to the library. The handle and the module are
    // tested and then set to null, so a second run, as after a test that uninstalled by itself,
    // neither closes nor frees them twice.
    void Uninstall() {
        if (h_)
            ClosePrinter(h_);
        h_ = nullptr;
        Udc_FreeDescriptionData();
        // The UI procedure library is released before the core is freed and before the log is
        // closed, so no page procedure is left loaded when the log goes away.
        Udc_FreeUiProcDll();
        Udc_SetOwnModule(nullptr);
        if (core_)
            FreeLibrary(core_);
        core_ = nullptr;
        log_.reset();
    }
    // The printer's stored device options as the sheets will read them.
    void StoreDeviceOptions(const std::function<void(DEVOPTION&)>& change) {
        // Reads the printer's current container, lets the caller change the device options in it
        // and writes the result back, so the fields the caller does not touch keep their stored
        // values.
        Bytes self(SELFDMODE_SIZE);
        ASSERT_EQ(Udc_ConvertDMode(self.data(), nullptr, h_, name_.c_str(), UDC_CDM_COPY_CONTAINER), 1u);
        auto* p = reinterpret_cast<PSELFDMODE>(self.data());
        change(Udc_GetDevicePart(p)->DevOption);
        ASSERT_TRUE(Udc_WritePrivateDevMode(p, h_, name_.c_str()));
        // The stored device record goes with the printer's default DEVMODE.
        PRINTER_INFO_8W info{Udc_GetPublicPart(p)};
        // Level 8 of SetPrinterW sets the printer's global default DEVMODE. Without this step the
        // private record would be new while the default stayed the old one.
        ASSERT_TRUE(SetPrinterW(h_, 8, reinterpret_cast<LPBYTE>(&info), 0));
    }
    // The pages of the sheet, each activated in turn.
    static std::vector<SeenPage> Pages(testkit::Ui& ui, HWND sheet) {
        std::vector<SeenPage> pages;
        size_t n = testkit::Ui::Sheet(sheet)->tabs.size();
        for (size_t i = 0; i < n; ++i) {
            // A page's window is made when its tab is first shown, so the click has to come before
            // the window is asked for. The clicks also send the pages their activation messages
            // and leave the last tab in front.
            ui.ClickTab(sheet, static_cast<int>(i));
            HWND page = PropSheet_IndexToHwnd(sheet, static_cast<int>(i));
            // The page record is read from DWLP_USER, where the forwarding procedure keeps it. A
            // page without one still adds an empty SeenPage, so positions in the result stay equal
            // to tab indexes.
            auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(page, DWLP_USER));
            SeenPage seen;
            if (psp) {
                seen.id = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
                seen.flags = psp->dwFlags;
                seen.instance = psp->hInstance;
                // pszTitle and hIcon have a meaning only when their flag is set in dwFlags, so
                // both are read behind a test of the flag.
                if ((psp->dwFlags & PSP_USETITLE) && psp->pszTitle)
                    seen.title = psp->pszTitle;
                seen.icon = (psp->dwFlags & PSP_USEHICON) ? psp->hIcon : nullptr;
                if (auto* ctx = reinterpret_cast<PUDCCONTEXT>(psp->lParam))
                    seen.kind = ctx->wKind;
            }
            pages.push_back(seen);
        }
        return pages;
    }
    // Reaches the context through the lParam of the page in front. The result belongs to the open
    // sheet, so scripts copy out what they need before they return. It is null when the page has
    // no record.
    static PUDCCONTEXT ContextOf(HWND sheet) {
        HWND page = testkit::Ui::CurrentPage(sheet);
        auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(page, DWLP_USER));
        return psp ? reinterpret_cast<PUDCCONTEXT>(psp->lParam) : nullptr;
    }
    // The sheets through DocumentPropertiesW; the script runs when the sheet opens (none: no sheet expected).
    LONG Document(DWORD fMode, Bytes& out, std::vector<testkit::UiAction> actions, int end = IDOK) {
        // end is the button that closes the sheet after the script. With 0 no script is queued,
        // which is how the tests for sheets that must not open call this method.
        if (end)
            ui_->Script(0, std::move(actions), end);
        // Each call starts from the printer's current settings and not from the output of an
        // earlier sheet. out must hold DRVDEVMODE_SIZE bytes, since nothing here checks its
        // length.
        Bytes in(DRVDEVMODE_SIZE);
        EXPECT_EQ(Udc_ConvertDMode(in.data(), nullptr, h_, name_.c_str(), UDC_CDM_COPY_DEVMODE), 1u);
        return DocumentPropertiesW(nullptr, h_, name_.data(), Dm(out), Dm(in), fMode);
    }
    std::vector<std::string> Logged(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : log_->Lines())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    DWORD PrinterDword(LPCWSTR value) {
        // ~0 stands for a value that is missing or does not fit into four bytes, so a test that
        // expects 1 cannot pass by accident.
        DWORD v = 0xFFFFFFFF, type = 0, cb = 0;
        if (GetPrinterDataW(h_, const_cast<LPWSTR>(value), &type, reinterpret_cast<LPBYTE>(&v), 4, &cb))
            return 0xFFFFFFFF;
        return v;
    }
    Bytes PrinterBytes(LPCWSTR value) {
        DWORD type = 0, cb = 0;
        // The first call passes no buffer and only asks for the size. For a missing value cb stays
        // 0 and the result is empty, so comparing two reads also notices a value that appears or
        // disappears.
        GetPrinterDataW(h_, const_cast<LPWSTR>(value), &type, nullptr, 0, &cb);
        Bytes b(cb);
        if (cb)
            GetPrinterDataW(h_, const_cast<LPWSTR>(value), &type, b.data(), cb, &cb);
        return b;
    }

    testkit::PrinterSetup setup_;
    std::unique_ptr<testkit::Ui> ui_;
    std::unique_ptr<testkit::CallLog> log_;
    std::u16string name_;
    HMODULE core_ = nullptr;
    HANDLE h_ = nullptr;
};

TEST_F(SheetTest, DocumentPagesAsTheSheetShowsThem) {
    // Sixty characters, more than a page title takes: the first six become "Title:" and the rest
    // stay T. The pages are expected to show the first 47 of them.
    std::string title60(60, 'T');
    title60.replace(0, 6, "Title:");
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_TITLE", std::u16string(title60.begin(), title60.end()).c_str());
    // The description lets the device decide the administrator's My Tab (management on, copies "on"); the
    // device options of this printer show none.
    std::vector<SeenPage> pages;
    HMODULE templates = nullptr;
    BYTE show = 0xFF;
    std::u16string caption;
    Bytes out(DRVDEVMODE_SIZE);
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {[&](testkit::Ui& ui, HWND sheet) {
                           WCHAR text[300] = {};
                           GetWindowTextW(sheet, text, 300);
                           caption = text;
                           // Looked up while the sheet is open, when the template library is
                           // loaded. The handle is later only compared with the pages' hInstance.
                           templates = GetModuleHandleW(u"WDRX7T_S.DLL");
                           // Taken before Pages clicks through the tabs, so it is the value the
                           // sheet opened with.
                           show = ContextOf(sheet)->Working.DevDMode.DevOption.bShowMyTab;
                           pages = Pages(ui, sheet);
                       }}),
              IDOK);
    EXPECT_EQ(show, 0);
    // The printer's name leads the caption, as the system names an application's document sheets.
    EXPECT_TRUE(caption == name_ + u" Properties" || caption == name_ + u"のプロパティ")
        << std::string(caption.begin(), caption.end());
    ASSERT_NE(templates, nullptr);
    Ids ids;
    for (const SeenPage& p : pages) {
        ids.push_back(p.id);
        EXPECT_TRUE(p.flags & PSP_HASHELP) << p.id;
        EXPECT_TRUE(p.flags & PSP_USETITLE) << p.id;
        EXPECT_EQ(p.title, std::u16string(title60.begin(), title60.begin() + 47)) << p.id;
        EXPECT_EQ(p.instance, templates) << p.id;
        // Only the My Tab page, 800, may carry an icon. The list expected here does not hold that
        // page, so in this run the line demands that no page has one.
        EXPECT_EQ(p.icon != nullptr, p.id == 800) << p.id;
        EXPECT_EQ(p.kind, 0) << p.id;
    }
    EXPECT_EQ(ids, kDocumentPages);
    // Without a display string the pages have no title.
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_TITLE", nullptr);
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out,
                       {[&](testkit::Ui& ui, HWND sheet) { pages = Pages(ui, sheet); }}),
              IDOK);
    // The number of pages is asserted first, because a loop over an empty list would pass without
    // having looked at a title.
    ASSERT_EQ(pages.size(), kDocumentPages.size());
    for (const SeenPage& p : pages)
        EXPECT_EQ(p.flags & PSP_USETITLE, 0u) << p.id;
}

// The UI procedure library is told to answer 77, so the answer shows that a message made the whole
// way there and back. The test sends its own messages to the first page, leaves it by a tab click,
// closes with OK, and then reads the service's recorded calls and the log.
TEST_F(SheetTest, EveryMessageReachesTheSameNamedProcedure) {
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_PAGEANSWER", u"77");
    // Keeps the My Tab page off the sheet, so the first page is template 100, whose procedure is
    // Prc_DocPaper1Proc in the log lines below.
    StoreDeviceOptions([](DEVOPTION& d) { d.bShowMyTab = 0; });
    // Drops the recorded service calls, so the page handles and results examined below belong to
    // this sheet.
    winplat::compstui::ClearFunctionCalls();
    Bytes out(DRVDEVMODE_SIZE);
    LRESULT answer = 0;
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {[&](testkit::Ui& ui, HWND sheet) {
                           HWND page = testkit::Ui::CurrentPage(sheet);
                           // A message of the application's own: same arguments, the procedure's answer.
                           answer = SendMessageW(page, 0x0037 /* WM_QUERYDRAGICON */, 0, 0);
                           // WM_USER is 1024, so this message appears in the log as msg=1029 with
                           // the two numbers as its parameters.
                           SendMessageW(page, WM_USER + 5, 123, 456);
                           // The working public part is refreshed when a page is left.
                           PUDCCONTEXT p = ContextOf(sheet);
                           ASSERT_NE(p, nullptr);
                           // Spoils one public field by hand. Leaving the page has to write
                           // UDC_DM_FIELDS back, which the click on the second tab sets off.
                           p->Working.DrvDevMode.dmPublic.dmFields = 0;
                           ui.ClickTab(sheet, 1);
                           EXPECT_EQ(p->Working.DrvDevMode.dmPublic.dmFields, UDC_DM_FIELDS);
                       }}),
              IDOK);
    // WM_QUERYDRAGICON is one of the few messages for which the dialog manager returns the dialog
    // procedure's own value. For most others it returns DWLP_MSGRESULT, and the 77 would not be
    // seen by the sender.
    EXPECT_EQ(answer, 77);
    // PSN_APPLY hands the sheet's OK to the service with the handle of the first page.
    LONG_PTR firstPage = 0;
    int results = 0;
    for (const auto& call : winplat::compstui::FunctionCalls()) {
        // The result of the first page added is its handle; the test for firstPage being zero
        // keeps later pages from replacing it.
        if (call.function == CPSFUNC_ADD_HPROPSHEETPAGE && !firstPage)
            firstPage = call.result;
        if (call.function == CPSFUNC_SET_RESULT) {
            ++results;
            EXPECT_EQ(call.lParam1, firstPage);
            EXPECT_EQ(call.lParam2, CPSUI_OK);
        }
    }
    EXPECT_NE(firstPage, 0);
    // At least one result is required, not exactly one, because more than one page may pass the OK
    // on. The loop above has checked the contents of each.
    EXPECT_GE(results, 1);
    // At WM_INITDIALOG the window already holds the page record, whose lParam is the document context.
    std::vector<std::string> init = Logged("Prc_DocPaper1Proc(msg=272,");
    // 272 is WM_INITDIALOG. Exactly one line means the message was forwarded once and not repeated
    // when the page was shown again.
    ASSERT_EQ(init.size(), 1u);
    EXPECT_NE(init[0].find("user=page, context=0) -> 77"), std::string::npos) << init[0];
    EXPECT_EQ(Logged("Prc_DocPaper1Proc(msg=1029, wParam=123, lParam=456) -> 77").size(), 1u);
    // 78 is WM_NOTIFY. The notification code and the answer stand at the end of the line, so the
    // start and the tail are matched apart and what lies between may vary.
    auto notified = [&](const char* proc, int code) {
        std::string tail = "code=" + std::to_string(code) + ") -> 77";
        for (const std::string& l : Logged(std::string(proc) + "(msg=78,"))
            if (l.find(tail) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(notified("Prc_DocPaper1Proc", PSN_SETACTIVE));
    EXPECT_TRUE(notified("Prc_DocPaper1Proc", PSN_KILLACTIVE));
    EXPECT_TRUE(notified("Prc_DocPaper1Proc", PSN_APPLY));
    EXPECT_TRUE(notified("Prc_DocPaper2Proc", PSN_SETACTIVE));
    // Pages never shown get no messages.
    EXPECT_TRUE(Logged("Prc_DocOtherProc(").empty());
    EXPECT_TRUE(Logged("Prc_DocMyTabProc(").empty());
}

TEST_F(SheetTest, OkCopiesTheWorkingSettingsOutAndCancelLeavesTheOutput) {
    StoreDeviceOptions([](DEVOPTION& d) { d.bShowMyTab = 0; });
    Bytes working(DRVDEVMODE_SIZE);
    // Filled with 0xAB, so bytes that OK did not write would differ from the working settings in
    // the comparisons below.
    Bytes out(DRVDEVMODE_SIZE, 0xAB);
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {[&](testkit::Ui& ui, HWND sheet) {
                           PUDCCONTEXT p = ContextOf(sheet);
                           ASSERT_NE(p, nullptr);
                           p->Working.DrvDevMode.dmPublic.dmCopies = 7;
                           // The number of copies stands in the public part and in the driver's
                           // own part. Leaving a page refreshes the public part, so 7 is put into
                           // both, and the two clicks run that refresh before the expected bytes
                           // are taken.
                           p->Working.DrvDevMode.OemDev.nCopies = 7;
                           ui.ClickTab(sheet, 1);
                           ui.ClickTab(sheet, 0);
                           std::memcpy(working.data(), &p->Working.DrvDevMode, DRVDEVMODE_SIZE);
                       }}),
              IDOK);
    // The comparison leaves out bytes 220 to 223, the first four behind the 220-byte public
    // DEVMODEW, and the stretch from kChecksum to kSignature. The rest must match byte for byte,
    // and the checksum is tested by recomputing it.
    EXPECT_EQ(Dm(out)->dmCopies, 7);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 220), Bytes(working.begin(), working.begin() + 220));
    EXPECT_EQ(Bytes(out.begin() + 224, out.begin() + kChecksum),
              Bytes(working.begin() + 224, working.begin() + kChecksum));
    EXPECT_EQ(Bytes(out.begin() + kSignature, out.end()), Bytes(working.begin() + kSignature, working.end()));
    EXPECT_TRUE(Udc_CheckOemDevChecksum(Oem(out)));

    // Cancel: the output is byte for byte what it was.
    Bytes before(DRVDEVMODE_SIZE, 0xCD);
    // out still holds the result of the OK round; it gets a new pattern so that a single byte
    // written on Cancel shows.
    out = before;
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {[&](testkit::Ui&, HWND sheet) {
                           ContextOf(sheet)->Working.DrvDevMode.dmPublic.dmCopies = 9;
                       }},
                       IDCANCEL),
              IDCANCEL);
    EXPECT_EQ(out, before);

    // OK with DM_PROMPT alone copies nothing out.
    EXPECT_EQ(Document(DM_PROMPT, out, {[&](testkit::Ui&, HWND sheet) {
                           ContextOf(sheet)->Working.DrvDevMode.dmPublic.dmCopies = 9;
                       }}),
              IDOK);
    // Without DM_OUT_BUFFER the sheet still answers IDOK, but the buffer keeps the 0xCD pattern
    // even though the copies were changed to 9.
    EXPECT_EQ(out, before);
}

TEST_F(SheetTest, AStoredResultClearsTheSharedDevmodeCacheWhateverItIs) {
    StoreDeviceOptions([](DEVOPTION& d) { d.bShowMyTab = 0; });
    // OK, and a Cancel result a page hands to the service before the sheet is cancelled.
    for (int end : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(end);
        Bytes cached(DRVDEVMODE_SIZE);
        // Reading the default DEVMODE fills the shared cache and sets its flag to 1. This is
        // repeated each round, because the round before cleared the flag and a 0 at the end would
        // then prove nothing.
        ASSERT_TRUE(
            Udc_GetPrinterInfo(h_, name_.c_str(), cached.data(), DRVDEVMODE_SIZE, UDC_PI_DEFAULT_DEVMODE));
        ASSERT_EQ(SharedCacheValid(), 1u);
        // The log is emptied after the cache was filled, so the one ClearLevel9Cache line expected
        // below was written by the sheet.
        log_->Clear();
        Bytes before(DRVDEVMODE_SIZE, 0xCD);
        Bytes out = before;
        EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {[&](testkit::Ui&, HWND sheet) {
                               PUDCCONTEXT p = ContextOf(sheet);
                               ASSERT_NE(p, nullptr);
                               // In the Cancel round the script does what a page would do: it
                               // calls the service through the context's function pointer and
                               // hands it CPSUI_CANCEL for the first page. An answer of 1 or more
                               // means the result was accepted.
                               if (end == IDCANCEL) {
                                   auto fn = reinterpret_cast<PFNCOMPROPSHEET>(p->pfnComPropSheet);
                                   EXPECT_GE(fn(p->hComPropSheet, CPSFUNC_SET_RESULT,
                                                static_cast<LPARAM>(p->aHandles[0].hPage), CPSUI_CANCEL),
                                             1);
                               }
                           }},
                           end),
                  end);
        EXPECT_EQ(SharedCacheValid(), 0u);
        EXPECT_EQ(Logged("ClearLevel9Cache()").size(), 1u);
        // The cache is cleared in both rounds, but the output changes for OK alone.
        EXPECT_EQ(out != before, end == IDOK);
    }
}

// Covers document and device sheets, each with acquisition on and answered, on and failing, and
// off. The snapshot in byTrayInfo may be filled only when acquisition is on and the exchange
// answers 0; the sheets are cancelled, so what is stored or broadcast cannot come from OK.
TEST_F(SheetTest, TheFirstExchangeFillsTheSnapshotWhenAutomaticAcquisitionIsOn) {
    struct Row {
        bool device;
        SHORT automatic;
        const char16_t* answer; // of the stand-in's first exchange: 0 succeeds with options 5 and 6
        bool filled;
    } rows[] = {
        {false, 1, u"0", true}, {false, 1, u"1", false}, {false, 0, u"0", false},
        {true, 1, u"0", true},  {true, 1, u"1", false},  {true, 0, u"0", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.device << " " << r.automatic << " " << static_cast<char>(r.answer[0]));
        // The device record of the sheets is the factory one, whose switch the stand-in sets.
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_AUTOACQ", r.automatic ? u"1" : u"0");
        StoreDeviceOptions([&](DEVOPTION& d) { d.bShowMyTab = 0; });
        // The answer is set and the log emptied after the options were stored, so the exchange
        // counted below is the one the opening sheet makes.
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_SHEETINIT", r.answer);
        log_->Clear();
        Bytes snapshot, option;
        // Made after StoreDeviceOptions has set the printer's DEVMODE, so a broadcast caused by
        // that preparation is not counted.
        DevModeWatcher watcher(name_);
        std::vector<testkit::UiAction> look = {[&](testkit::Ui&, HWND sheet) {
            PUDCCONTEXT p = ContextOf(sheet);
            ASSERT_NE(p, nullptr);
            // The bytes are copied while the sheet is open, because the context ends with it.
            snapshot.assign(p->byTrayInfo, p->byTrayInfo + UDCCTX_TRAY_INFO_SIZE);
            const auto* d = reinterpret_cast<const BYTE*>(&p->Working.DevDMode.DevOption);
            option.assign(d, d + sizeof(DEVOPTION));
        }};
        Bytes out(DRVDEVMODE_SIZE);
        if (r.device) {
            ui_->Script(0, look, IDCANCEL);
            PrinterPropertiesW(nullptr, h_);
        } else {
            Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, look, IDCANCEL);
        }
        // A script that did not run, or stopped at its ASSERT, leaves the vector empty, and this
        // stops the test before later lines read from it.
        ASSERT_EQ(snapshot.size(), UDCCTX_TRAY_INFO_SIZE);
        ASSERT_EQ(option.size(), sizeof(DEVOPTION));
        const std::string entry =
            r.device ? "Bidi_DevicePropertySheets_Init() -> " : "Bidi_DocumentPropertySheets_Init() -> ";
        // With acquisition on, the exchange is tried once even when it then fails. With it off
        // there must be no attempt.
        EXPECT_EQ(Logged(entry).size(), r.automatic ? 1u : 0u);
        // u32 1, the option count, the option values from 8, and the exchange's first 480 bytes of the
        // DEVOPTION (ten 48-byte tray records) from 264.
        Bytes trays(480);
        // Bytes run from 1 to 251 and start again: index 250 gives 251 and index 251 gives 1. No
        // byte is 0, so cleared memory cannot match, and the period is not a multiple of 48, so
        // records shifted by one tray do not match either.
        for (size_t i = 0; i < trays.size(); i++)
            trays[i] = static_cast<BYTE>(i % 251 + 1);
        Bytes expected(UDCCTX_TRAY_INFO_SIZE, 0);
        // Without a successful exchange the snapshot must be zero throughout, so a failed attempt
        // may not leave part of its data. With one, the two options 5 and 6 fill the words at 8
        // and 12, and the trays fill bytes 264 to 743.
        if (r.filled) {
            WriteU32(expected, 0, 1);
            WriteU32(expected, 4, 2);
            WriteU32(expected, 8, 5);
            WriteU32(expected, 12, 6);
            std::copy(trays.begin(), trays.end(), expected.begin() + 264);
        }
        EXPECT_EQ(snapshot, expected);
        // Compared in both directions: the tray bytes must be in the working options after a
        // successful exchange and must not be there otherwise.
        EXPECT_EQ(Bytes(option.begin(), option.begin() + 480) == trays, r.filled);
        // The exchange's options reach the working settings; the device sheets, told so by the first out
        // flag, also store them and broadcast once. Without an exchange the factory record, which covers no
        // option, reads with the description's defaults of all 20 options.
        EXPECT_EQ(ReadU32(option, offsetof(DEVOPTION, nOptionCount)), r.filled ? 2u : 20u);
        EXPECT_EQ(watcher.Count(), r.filled && r.device ? 1 : 0);
    }
}

// Opens the sheet by the driver's exported DrvDocumentProperties and by
// AdvancedDocumentPropertiesW. Both have to return the button that closed the sheet; the first
// gives sheet mode 0 and the second mode 1.
TEST_F(SheetTest, TheDriversOwnPromptAndTheAdvancedSheetsAnswerOkOrCancel) {
    using DocumentProperties = LONG(WINAPI*)(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW, DWORD);
    auto drvDocumentProperties =
        reinterpret_cast<DocumentProperties>(GetProcAddress(core_, "DrvDocumentProperties"));
    ASSERT_NE(drvDocumentProperties, nullptr);
    Bytes in(DRVDEVMODE_SIZE);
    ASSERT_EQ(Udc_ConvertDMode(in.data(), nullptr, h_, name_.c_str(), UDC_CDM_COPY_DEVMODE), 1u);
    for (int end : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(end);
        Bytes out(DRVDEVMODE_SIZE);
        // 0xFFFF is no sheet mode, so a script that did not run shows up as a wrong mode.
        DWORD mode = 0xFFFF;
        ui_->Script(0, {[&](testkit::Ui&, HWND sheet) { mode = ContextOf(sheet)->dwSheetMode; }}, end);
        EXPECT_EQ(drvDocumentProperties(nullptr, h_, name_.data(), Dm(out), Dm(in),
                                        DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT),
                  end);
        EXPECT_EQ(mode, 0u);
        EXPECT_EQ(Dm(out)->dmSize, end == IDOK ? sizeof(DEVMODEW) : 0u);
        // Back to zeros, because dmSize serves as the mark: 0 means the output was left alone,
        // sizeof(DEVMODEW) that OK wrote it.
        out.assign(DRVDEVMODE_SIZE, 0);
        ui_->Script(0, {[&](testkit::Ui&, HWND sheet) { mode = ContextOf(sheet)->dwSheetMode; }}, end);
        EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, h_, name_.data(), Dm(out), Dm(in)), end);
        EXPECT_EQ(mode, 1u);
        EXPECT_EQ(Dm(out)->dmSize, end == IDOK ? sizeof(DEVMODEW) : 0u);
    }
}

TEST_F(SheetTest, UserDefaultsWithTheStoreRequestStoreTheDeviceRecord) {
    StoreDeviceOptions([](DEVOPTION& d) {
        d.bShowMyTab = 0;
        // Stored as 0 so that the 1 set by the script makes a record that differs from the stored
        // one.
        d.nAutoAcquisition = 0;
    });
    // The script makes the same change in both rounds, and bit 0 of dwStoreRequest alone differs.
    // Without the bit, OK in the user defaults sheet must leave the stored device record as it is
    // and send no broadcast.
    for (bool request : {false, true}) {
        SCOPED_TRACE(request);
        // Read anew in each round and after the options were stored, so the comparison covers just
        // the sheet opened in this round.
        Bytes stored = PrinterBytes(u"Private DevMode01");
        DevModeWatcher watcher(name_);
        Bytes out(DRVDEVMODE_SIZE);
        EXPECT_EQ(Document(DM_USER_DEFAULT | DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out,
                           {[&](testkit::Ui&, HWND sheet) {
                               PUDCCONTEXT p = ContextOf(sheet);
                               ASSERT_NE(p, nullptr);
                               EXPECT_EQ(p->dwSheetMode, 2u);
                               p->Working.DevDMode.DevOption.nAutoAcquisition = 1;
                               if (request)
                                   p->dwStoreRequest |= 1;
                           }}),
                  IDOK);
        Bytes after = PrinterBytes(u"Private DevMode01");
        EXPECT_EQ(after != stored, request);
        EXPECT_EQ(watcher.Count(), request ? 1 : 0);
    }
}

TEST_F(SheetTest, TheWorkAreaGetsItsBuffersAndTheUsersExcelValue) {
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_HFSIZE", u"100");
    // No stored value: the description's, written back to the user's key.
    DWORD before = 0;
    // False says that no value is stored yet. What before holds afterwards is the value the sheet
    // must show and write to the user's key.
    EXPECT_FALSE(Udc_ReadExcelJobCtrl(h_, &before, Udc_GetVendorName(), Udc_GetCmnDcData()));
    DWORD excel = 0xFFFF, hfSize = 0, ovlSize = 0;
    bool hf = false, ovl = false;
    Bytes out(DRVDEVMODE_SIZE);
    Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {[&](testkit::Ui&, HWND sheet) {
                 PUDCCONTEXT p = ContextOf(sheet);
                 ASSERT_NE(p, nullptr);
                 excel = WorkU32(p, SHEETWORK_EXCEL_JOBCTRL);
                 hfSize = WorkU32(p, SHEETWORK_HEADERFOOTER_SIZE);
                 ovlSize = WorkU32(p, SHEETWORK_OVERLAYLIST_SIZE);
                 LPBYTE buffer = nullptr;
                 // The work area keeps the buffer's address as raw bytes, so it is copied into a
                 // pointer first. The buffer is examined inside the script, while the context that
                 // holds it still exists.
                 std::memcpy(&buffer, p->bySheetWork + SHEETWORK_HEADERFOOTER, sizeof(buffer));
                 // The size was set to 100, so indexes 0 and 99 are the first and the last byte.
                 // Both must be 0, which means the buffer is cleared to its end.
                 hf = buffer && buffer[0] == 0 && buffer[99] == 0;
                 std::memcpy(&buffer, p->bySheetWork + SHEETWORK_OVERLAYLIST, sizeof(buffer));
                 ovl = buffer && buffer[99] == 0;
             }},
             IDCANCEL);
    EXPECT_EQ(excel, before);
    DWORD stored = 0xFFFF;
    // The same read now succeeds although the sheet was cancelled: the value is written back when
    // the sheet is opened, not by OK.
    EXPECT_TRUE(Udc_ReadExcelJobCtrl(h_, &stored, Udc_GetVendorName(), Udc_GetCmnDcData()));
    EXPECT_EQ(stored, before);
    EXPECT_EQ(hfSize, 100u);
    EXPECT_EQ(ovlSize, 100u);
    EXPECT_TRUE(hf);
    EXPECT_TRUE(ovl);
    // A stored value is the one the pages see.
    ASSERT_TRUE(Udc_SetExcelJobCtrl(h_, before ? 0 : 1, Udc_GetVendorName()));
    // The value stored before this call is the opposite of the first one, so the sheet cannot show
    // the right number by falling back to the description's.
    Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out,
             {[&](testkit::Ui&, HWND sheet) { excel = WorkU32(ContextOf(sheet), SHEETWORK_EXCEL_JOBCTRL); }},
             IDCANCEL);
    EXPECT_EQ(excel, before ? 0u : 1u);
}

TEST_F(SheetTest, TheStoredDeviceUserPasswordIsDecipheredForThePages) {
    // The module for the keys is set before the first password record is built, and the keys are
    // unloaded at the end of the test.
    CryptKeysSetModule(core_);
    struct Row {
        Bytes record;
        std::string text;
    } rows[] = {{AesPasswordRecord("s3cr+t"), "s3cr+t"}, {Bytes(), ""}};
    Bytes tooLong = AesPasswordRecord("secret");
    // Overwrites the 16-bit word at offset 74 of an otherwise good record with 300. The pages must
    // then get an empty text, the same as with no record at all.
    WriteU16(tooLong, 74, 300);
    // Three rounds: a good record, no stored value and the altered record. The last two share an
    // empty trace text, so a failure message alone does not tell them apart.
    for (Row& r : std::vector<Row>{rows[0], rows[1], {tooLong, ""}}) {
        SCOPED_TRACE(r.text);
        if (r.record.empty())
            DeletePrinterDataW(h_, const_cast<LPWSTR>(u"VexilinkDrvUserPass"));
        else
            ASSERT_EQ(SetPrinterDataW(h_, const_cast<LPWSTR>(u"VexilinkDrvUserPass"), REG_BINARY,
                                      r.record.data(), static_cast<DWORD>(r.record.size())),
                      0u);
        std::string ansi;
        std::u16string wide;
        // Starts at -1, so a length that was not read from the work area cannot pass for the 0
        // expected with an empty text.
        SHORT length = -1;
        Bytes out(DRVDEVMODE_SIZE);
        Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {[&](testkit::Ui&, HWND sheet) {
                     PUDCCONTEXT p = ContextOf(sheet);
                     ASSERT_NE(p, nullptr);
                     const char* text = reinterpret_cast<const char*>(p->bySheetWork + SHEETWORK_PASSWORD);
                     // strnlen stops at the field's size, so a text without its terminator is cut
                     // there instead of running on into the work area behind it.
                     ansi.assign(text, strnlen(text, SHEETWORK_PASSWORD_TEXT));
                     std::memcpy(&length, p->bySheetWork + SHEETWORK_PASSWORD + SHEETWORK_PASSWORD_LENGTH, 2);
                     wide = reinterpret_cast<const char16_t*>(p->bySheetWork + SHEETWORK_PASSWORD_W);
                 }},
                 IDCANCEL);
        EXPECT_EQ(ansi, r.text);
        // The wide text is compared with the narrow one widened character by character, which is
        // exact for the ASCII texts used here.
        EXPECT_EQ(wide, std::u16string(r.text.begin(), r.text.end()));
        if (r.text.empty()) {
            EXPECT_EQ(length, 0);
        }
    }
    CryptKeysUnload();
}

// Opens the device sheets four times on one printer: a first time that initialises it, a second
// with OK, a third with Cancel and a last one as a plain user. The steps build on each other,
// since later checks read what earlier openings stored.
TEST_F(SheetTest, DeviceSheetsStoreInitialiseAndFollowTheRight) {
    StoreDeviceOptions([](DEVOPTION& d) { d.nAutoAcquisition = 0; });
    // No global DEVMODE and no "InitializeData": the sheets give it one and initialise the printer once.
    PRINTER_INFO_8W none{nullptr};
    // Level 8 with a null pDevMode removes the global default DEVMODE, so the one found near the
    // end of the test must have been made by the sheets.
    ASSERT_TRUE(SetPrinterW(h_, 8, reinterpret_cast<LPBYTE>(&none), 0));
    DeletePrinterDataW(h_, const_cast<LPWSTR>(u"InitializeData"));
    DeletePrinterDataW(h_, const_cast<LPWSTR>(u"IPAddress"));
    Bytes stored = PrinterBytes(u"Private DevMode01");
    std::vector<SeenPage> pages;
    DWORD writable = 2;
    ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                    pages = Pages(ui, sheet);
                    PUDCCONTEXT p = ContextOf(sheet);
                    ASSERT_NE(p, nullptr);
                    writable = p->bWritable;
                    // Acquisition was stored as 0, so this change makes the record written by OK
                    // differ from the bytes kept in stored.
                    p->Working.DevDMode.DevOption.nAutoAcquisition = 1;
                }},
                IDOK);
    EXPECT_TRUE(PrinterPropertiesW(nullptr, h_));
    Ids ids;
    for (const SeenPage& p : pages) {
        ids.push_back(p.id);
        EXPECT_TRUE(p.flags & PSP_HASHELP);
        EXPECT_EQ(p.icon, nullptr);
        EXPECT_EQ(p.kind, 256);
    }
    EXPECT_EQ(ids, (Ids{102, 107}));
    EXPECT_EQ(writable, 1u);
    // The value was deleted before the opening, so a 1 shows that the sheet has initialised the
    // printer. Later openings find it there and leave it.
    EXPECT_EQ(PrinterDword(u"InitializeData"), 1u);
    EXPECT_NE(PrinterBytes(u"Private DevMode01"), stored);
    // A second opening does not initialise again; its end stores the printer's network address, and its
    // OK stores the device record with one broadcast.
    DeletePrinterDataW(h_, const_cast<LPWSTR>(u"IPAddress"));
    // Made after the first opening, whose initialisation and OK would otherwise be counted too.
    DevModeWatcher watcher(name_);
    winplat::spool::ClearDirectoryActions();
    ui_->Script(0, {}, IDOK);
    EXPECT_TRUE(PrinterPropertiesW(nullptr, h_));
    EXPECT_EQ(watcher.Count(), 1);
    // ... and has the spooler update the printer's directory entry.
    EXPECT_EQ(winplat::spool::DirectoryActions(name_), std::vector<DWORD>{DSPRINT_UPDATE});
    // Cancel stores nothing.
    winplat::spool::ClearDirectoryActions();
    ui_->Script(0, {}, IDCANCEL);
    PrinterPropertiesW(nullptr, h_);
    // The count is still the 1 of the opening before: Cancel adds no broadcast and no directory
    // action.
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_TRUE(winplat::spool::DirectoryActions(name_).empty());
    EXPECT_EQ(PrinterDword(u"InitializeData"), 1u);
    Bytes address = PrinterBytes(u"IPAddress");
    // The value is UTF-16 text, so its size in bytes is halved to get the number of characters. It
    // was deleted before the second opening, so a sheet has stored it again.
    EXPECT_EQ(TextAt(address, 0, address.size() / 2), u"127.0.0.1");
    DWORD cb = 0;
    // The first call fetches only the size. The structure and the DEVMODE it points to share one
    // buffer, so info8 has to outlive the pointer taken from it.
    GetPrinterW(h_, 8, nullptr, 0, &cb);
    Bytes info8(cb);
    ASSERT_TRUE(GetPrinterW(h_, 8, info8.data(), cb, &cb));
    const DEVMODEW* global = reinterpret_cast<PRINTER_INFO_8W*>(info8.data())->pDevMode;
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->dmDriverExtra, DRVDEVMODE_DRIVEREXTRA);

    // A user without the right to administer the printer: the context may not store.
    ClosePrinter(h_);
    // The right is taken away and the printer opened again for use only, since the handle used
    // before was opened with full access.
    Machine().Set("admin", "0");
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &h_, &use));
    ui_->Script(0, {[&](testkit::Ui&, HWND sheet) { writable = ContextOf(sheet)->bWritable; }}, IDCANCEL);
    PrinterPropertiesW(nullptr, h_);
    EXPECT_EQ(writable, 0u);
}

TEST_F(SheetTest, ARefusedPageEndsTheSheetAndWithoutTemplatesPagesHaveNoInstance) {
    // The service refuses the second page: the sheets end with -1 and no sheet opens.
    int asked = 0;
    // Counts the pages offered and refuses the second. The count of 2 checked below shows that no
    // further page is offered after a refusal.
    winplat::compstui::SetAddPageRefusal([&](HPROPSHEETPAGE) { return ++asked == 2; });
    Bytes out(DRVDEVMODE_SIZE, 0xEE);
    // The end value 0 queues no script, because no sheet may open. The output keeps its 0xEE
    // pattern, so a failed start writes nothing to the caller.
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {}, 0), -1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(out, Bytes(DRVDEVMODE_SIZE, 0xEE));

    // A second printer whose driver folder lacks the template library.
    Uninstall();
    std::string dir = Machine().Root() + "/no-templates";
    std::filesystem::create_directories(dir);
    // The list names the files of the driver folder except WDRX7T_S.DLL, the library the page
    // templates come from. The core itself has to load from this folder, so its other files are
    // copied along.
    for (const char* f : {"WDRX7T_C.DLL", "WDRX7T_D.DLL", "WDRX7T_F.DLL", "WDRX7T_G.DLL", "WDRX7T_J.DLL",
                          "WDRX7T_R.DLL", "WDRX7T_X.DLL", "WDRX7T_U.DLL", "WDRX7T_C.XPD", "WDRX7T_D.XPD",
                          "WDRX7T_M.XPD", "WDRX7T__.XPD", "WDRX7T_K.KEY"})
        ASSERT_TRUE(testkit::CopyHostFile(std::string(WDRX7T_UIPRINT_DIR) + "/" + f, dir + "/" + f)) << f;
    // A new printer and driver name keep this installation apart from the one SetUp made.
    setup_.printerName = u"No Templates";
    setup_.driverName = u"No Templates driver";
    Install(dir);
    std::vector<HINSTANCE> instances;
    std::vector<DWORD> flags;
    // Refuses nothing: the hook is used to look at each page record as it is added, since no sheet
    // opens whose pages could be read.
    winplat::compstui::SetAddPageRefusal([&](HPROPSHEETPAGE page) {
        PROPSHEETPAGEW* psp = winplat::comctl::PageRecord(page);
        // A page without a record is noted as instance 1, so that the check for a null instance
        // fails for it instead of passing.
        instances.push_back(psp ? psp->hInstance : reinterpret_cast<HINSTANCE>(1));
        flags.push_back(psp ? psp->dwFlags : 0);
        return false;
    });
    // The pages have no templates to show: the sheet cannot be made.
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, out, {}, 0), -1);
    // At least one page must have been offered, or the loop below would check nothing.
    ASSERT_FALSE(instances.empty());
    for (size_t i = 0; i < instances.size(); ++i) {
        EXPECT_EQ(instances[i], nullptr) << i;
        // Without the template library the icon flag must be clear as well, so the service does
        // not use an icon handle that was not loaded.
        EXPECT_EQ(flags[i] & PSP_USEHICON, 0u) << i;
    }
}

// Calls the core's exported PrinterProperties directly, once with a handle opened for full access
// and once with one opened for use. The context's bWritable has to follow the right behind the
// handle, since the call takes no flag for it.
TEST_F(SheetTest, TheDriversOwnPrinterPropertiesProbeTheRightAndNameTheSheet) {
    auto printerProperties =
        reinterpret_cast<BOOL(WINAPI*)(HWND, HANDLE)>(GetProcAddress(core_, "PrinterProperties"));
    ASSERT_NE(printerProperties, nullptr);
    for (bool admin : {true, false}) {
        SCOPED_TRACE(admin);
        ClosePrinter(h_);
        Machine().Set("admin", admin ? "1" : "0");
        PRINTER_DEFAULTSW defaults{nullptr, nullptr,
                                   static_cast<ACCESS_MASK>(admin ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE)};
        ASSERT_TRUE(OpenPrinterW(name_.data(), &h_, &defaults));
        DWORD writable = 2;
        std::u16string caption;
        // Starts as true, so the check for a missing Apply button fails if the script did not run.
        bool hasApply = true;
        ui_->Script(0, {[&](testkit::Ui&, HWND sheet) {
                        writable = ContextOf(sheet)->bWritable;
                        WCHAR text[128] = {};
                        GetWindowTextW(sheet, text, 128);
                        caption = text;
                        hasApply = testkit::Ui::Sheet(sheet)->hasApply;
                    }},
                    IDOK);
        EXPECT_TRUE(printerProperties(nullptr, h_));
        EXPECT_EQ(writable, admin ? 1u : 0u);
        // The device sheets' header: the service's "printer" string as the title, no Apply button.
        std::u16string printer = winplat::compstui::String(IDS_CPSUI_PRINTER);
        // An empty string is found in any text, so the search in the caption would prove nothing
        // without this test.
        EXPECT_FALSE(printer.empty());
        EXPECT_NE(caption.find(printer), std::u16string::npos) << std::string(caption.begin(), caption.end());
        EXPECT_FALSE(hasApply);
    }
}

// Calls the two exported sheet callbacks as the service would, but with user data that no sheet
// put there: none, a block shaped like a context, and an address that cannot be read. Four reasons
// and three values make twelve rounds, and in each the callbacks must answer -1.
TEST_F(SheetTest, CallbacksRefuseWhatIsNotTheirs) {
    using Callback = LONG(WINAPI*)(PPROPSHEETUI_INFO, LPARAM);
    auto document = reinterpret_cast<Callback>(GetProcAddress(core_, "DrvDocumentPropertySheets"));
    auto device = reinterpret_cast<Callback>(GetProcAddress(core_, "DrvDevicePropertySheets"));
    ASSERT_TRUE(document && device);
    DOCUMENTPROPERTYHEADER docHeader{};
    // The headers are complete and name an open printer, so a refusal is due to the user data and
    // not to the header.
    docHeader.cbSize = sizeof(docHeader);
    docHeader.hPrinter = h_;
    DEVICEPROPERTYHEADER devHeader{};
    devHeader.cbSize = sizeof(devHeader);
    devHeader.hPrinter = h_;
    // A block that looks like a context (self pointers, size) but that no sheet made.
    auto fake = std::make_unique<UDCCONTEXT>();
    fake->pSelf = fake.get();
    fake->pSelfEnd = fake.get();
    // Size and self pointers are all correct, so a check that looked no further than the block's
    // own fields would accept it.
    fake->cbSize = UDCCONTEXT_SIZE;
    SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
    PROPSHEETUI_INFO_HEADER infoHeader{};
    for (WORD reason : {PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_SET_RESULT,
                        PROPSHEETUI_REASON_DESTROY, PROPSHEETUI_REASON_GET_ICON}) {
        for (ULONG_PTR userData :
             {ULONG_PTR{0}, reinterpret_cast<ULONG_PTR>(fake.get()), ULONG_PTR{0x1234}}) {
            SCOPED_TRACE(testing::Message() << reason << " " << userData);
            // The last argument suits the reason: a result record for SET_RESULT, the header
            // record for the others. The user data stays the one thing that is wrong.
            LPARAM lParam = reason == PROPSHEETUI_REASON_SET_RESULT ? reinterpret_cast<LPARAM>(&result)
                                                                    : reinterpret_cast<LPARAM>(&infoHeader);
            PROPSHEETUI_INFO info{};
            info.cbSize = sizeof(info);
            info.Reason = reason;
            info.UserData = userData;
            info.lParamInit = reinterpret_cast<LPARAM>(&docHeader);
            EXPECT_EQ(document(&info, lParam), -1);
            info.lParamInit = reinterpret_cast<LPARAM>(&devHeader);
            EXPECT_EQ(device(&info, lParam), -1);
            // The same reasons without an init header, so a callback that reads the header before
            // checking the user data would meet a null pointer.
            info.lParamInit = 0;
            EXPECT_EQ(document(&info, lParam), -1);
            EXPECT_EQ(device(&info, lParam), -1);
        }
    }
    // The device callback refuses a null info even with a good header. The document callback below
    // treats the same case as a question for the size of the DEVMODE and also writes it to cbOut.
    EXPECT_EQ(device(nullptr, reinterpret_cast<LPARAM>(&devHeader)), -1);
    // Without a sheet the document callback answers as DocumentProperties without a prompt.
    EXPECT_EQ(document(nullptr, reinterpret_cast<LPARAM>(&docHeader)), static_cast<LONG>(DRVDEVMODE_SIZE));
    EXPECT_EQ(docHeader.cbOut, DRVDEVMODE_SIZE);
}

// A page whose procedure the UI library does not export, in a borderless window at the screen's origin.
INT_PTR CALLBACK PageWithoutProcedure(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The name is one the library does not export, so Udc_ForwardPageProc takes its path for a
    // missing procedure for every message, from creation to destruction.
    return Udc_ForwardPageProc(h, m, w, l, "Prc_DocNoSuchPageProc");
}

// A dialog procedure that claims a message keeps the dialog manager from handling it. The test
// checks three effects of leaving messages to the dialog manager: the page is painted, the
// controls get their proper brush, and the place of a hidden control is drawn over with the
// background.
TEST_F(SheetTest, APageWithoutItsProcedureIsPaintedAndColouredByTheDialogManager) {
    HMODULE templates =
        LoadLibraryW(testkit::WinPath(std::string(WDRX7T_UIPRINT_DIR) + "/WDRX7T_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    // The popup has no frame and stands at 0, 0, so screen coordinates from GetWindowRect are also
    // positions in the picture taken of it later.
    HWND host = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 700, 600, nullptr, nullptr,
                                nullptr, nullptr);
    HWND page = CreateDialogParamW(templates, MAKEINTRESOURCEW(100), host, PageWithoutProcedure, 0);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    UpdateWindow(host);
    // Sends WM_PAINT at once if part of the page is invalid. A procedure that claimed the message
    // without painting would leave the update region standing, which is what the next check looks
    // for.
    UpdateWindow(page);
    // Painted: nothing of the page is left to paint.
    EXPECT_FALSE(GetUpdateRect(page, nullptr, FALSE));
    // The controls get the dialog's colours, not a brush of handle 1.
    HWND first = GetWindow(page, GW_CHILD);
    ASSERT_NE(first, nullptr);
    HDC dc = GetDC(page);
    // For WM_CTLCOLORSTATIC a nonzero answer of the dialog procedure is used as a brush handle. A
    // plain TRUE would reach the control as brush 1, so the answer must be something else.
    EXPECT_NE(
        SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(first)),
        TRUE);
    ReleaseDC(page, dc);
    // A control hidden by the user's choice leaves the page's own background behind.
    std::vector<RECT> rects;
    // Runs parallel to rects: entry i of both describes the same visible control.
    std::vector<HWND> kids;
    for (HWND c = first; c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        RECT r{};
        GetWindowRect(c, &r);
        rects.push_back(r);
        kids.push_back(c);
    }
    HWND alone = nullptr;
    RECT place{};
    // Looks for the first control that touches no other and is more than 4 pixels wide and high.
    // With an overlap, pixels of the neighbour would be counted as remains of the hidden control.
    for (size_t i = 0; i < kids.size() && alone == nullptr; ++i) {
        bool overlaps = false;
        for (size_t j = 0; j < kids.size(); ++j) {
            RECT x{};
            overlaps = overlaps || (i != j && IntersectRect(&x, &rects[i], &rects[j]));
        }
        if (!overlaps && rects[i].right - rects[i].left > 4 && rects[i].bottom - rects[i].top > 4)
            alone = kids[i], place = rects[i];
    }
    ASSERT_NE(alone, nullptr);
    ShowWindow(alone, SW_HIDE);
    // Hiding the control invalidates the part of the page beneath it; this repaints it before the
    // picture is taken.
    UpdateWindow(page);
    testkit::Picture picture = ui_->WindowPicture(host);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // Counts the pixels in the control's former rectangle that differ from the dialog's face
    // colour. A single one is enough to fail.
    int others = 0;
    for (LONG y = place.top; y < place.bottom; ++y)
        for (LONG x = place.left; x < place.right; ++x)
            others += picture.At(x, y) != face;
    EXPECT_EQ(others, 0) << "the hidden control is still drawn";
    // The windows go before the library whose template the page was made from, and the page goes
    // before the host that is its owner or parent.
    DestroyWindow(page);
    DestroyWindow(host);
    FreeLibrary(templates);
}

} // namespace
