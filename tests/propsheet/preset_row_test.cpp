// The preset row of the installed driver's document pages as a user meets it in the printing preferences:
// the combo on opening, a change by hand ("Untitled"), the Save dialog and its stored preset, picking the
// preset in a new sheet, and a page printed with the settings the sheet returned.
#include <winspool.h>

#include <testkit/driver_fixture.hpp>
#include <testkit/gdi.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <drvrecords.h>

#include "sheetsummary.h"
#include "xldecoder.h"

namespace {

constexpr int kCombo = 1132, kSave = 1133, kEdit = 1134;
constexpr int kPortrait = 1020, kLandscape = 1023;
constexpr int kSaveTemplate = 167;
constexpr int kName = 1901, kSharing = 1904, kComment = 1906;

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string ComboText(HWND page) {
    HWND combo = GetDlgItem(page, kCombo);
    const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (sel < 0)
        return u"<none>";
    char16_t text[256] = {};
    if (SendMessageW(combo, CB_GETLBTEXTLEN, sel, 0) < 255)
        SendMessageW(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
    return text;
}

std::vector<std::u16string> ComboEntries(HWND page) {
    HWND combo = GetDlgItem(page, kCombo);
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char16_t text[256] = {};
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 255)
            SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

int IndexOf(const std::vector<std::u16string>& entries, const std::u16string& name) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == name)
            return static_cast<int>(i);
    return -1;
}

bool Enabled(HWND page, int id) {
    return IsWindowEnabled(GetDlgItem(page, id)) != FALSE;
}

// The private settings of a DEVMODE of the driver.
const OEMDEV* Oem(const std::vector<BYTE>& dm) {
    return &reinterpret_cast<const DRVDEVMODE*>(dm.data())->OemDev;
}

std::u16string PresetName(const OEMDEV* o) {
    char16_t name[33] = {};
    std::memcpy(name, o->szPresetName, 64);
    return name;
}

// A value under HKCU\Software\<company>\<driver>\<printer> (the only such key of the fresh machine that holds
// it); empty when none holds it.
std::vector<BYTE> UserValue(const char16_t* value, DWORD* type = nullptr, std::u16string* keyPath = nullptr) {
    std::vector<BYTE> out;
    std::function<bool(HKEY, const std::u16string&, int)> walk = [&](HKEY key, const std::u16string& path,
                                                                     int depth) -> bool {
        DWORD size = 0, t = 0;
        if (RegQueryValueExW(key, value, nullptr, &t, nullptr, &size) == ERROR_SUCCESS) {
            out.resize(size);
            RegQueryValueExW(key, value, nullptr, &t, out.data(), &size);
            if (type)
                *type = t;
            if (keyPath)
                *keyPath = path;
            return true;
        }
        if (depth == 0)
            return false;
        for (DWORD i = 0;; ++i) {
            char16_t sub[256];
            DWORD cch = 256;
            if (RegEnumKeyExW(key, i, sub, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                return false;
            HKEY child = nullptr;
            if (RegOpenKeyExW(key, sub, 0, KEY_READ, &child) != ERROR_SUCCESS)
                continue;
            const bool found = walk(child, path + u"\\" + sub, depth - 1);
            RegCloseKey(child);
            if (found)
                return true;
        }
    };
    HKEY software = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &software) == ERROR_SUCCESS) {
        walk(software, u"Software", 3);
        RegCloseKey(software);
    }
    return out;
}

std::u16string Wide(const BYTE* p, size_t chars) {
    std::u16string s;
    for (size_t i = 0; i < chars; ++i) {
        char16_t c;
        std::memcpy(&c, p + 2 * i, 2);
        if (!c)
            break;
        s += c;
    }
    return s;
}

uint32_t U32(const BYTE* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A stored preset value as the independent reader of its header gives it: field name to value.
std::map<std::string, std::string> ReferenceHeader(const std::vector<BYTE>& value) {
    char path[] = "/tmp/w57presetXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::map<std::string, std::string> out;
    if (fd < 0)
        return out;
    EXPECT_EQ(write(fd, value.data(), value.size()), static_cast<ssize_t>(value.size()));
    close(fd);
    FILE* p = popen((std::string(SHEET_PYTHON) + " " + SHEET_PRESETHEADERREF + " " + path).c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string text;
    char buf[4096];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof(buf), p)) > 0;)
        text.append(buf, n);
    if (p) {
        EXPECT_EQ(pclose(p), 0) << text;
    }
    unlink(path);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return out;
}

class PresetRowTest : public testkit::InstalledDriverTest {
protected:
    // The number of public presets the printer's data holds.
    DWORD PublicCount() {
        DWORD type = 0, n = 0, cb = 0;
        return GetPrinterDataW(printer_, const_cast<LPWSTR>(u"EasySetDataCnt"), &type,
                               reinterpret_cast<BYTE*>(&n), 4, &cb) == ERROR_SUCCESS
                   ? n
                   : 0;
    }
    // Public presets 4 to `publicValues` ("Pub04" ...) in the printer's data and own presets 2 to `ownValues`
    // ("Own02" ...) under the user's key, each a copy of the stored value `own` renamed, with their counts.
    void FillPresets(const std::vector<BYTE>& own, const std::u16string& userKey, int publicValues,
                     int ownValues) {
        auto named = [&](const std::u16string& name) {
            std::vector<BYTE> v = own;
            std::memset(v.data() + 8, 0, 64);
            std::memcpy(v.data() + 8, name.data(), name.size() * 2);
            return v;
        };
        auto two = [](int i) {
            return std::u16string{static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10)};
        };
        HANDLE admin = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name_.data(), &admin, &all));
        for (int i = 4; i <= publicValues; ++i) {
            std::vector<BYTE> v = named(u"Pub" + two(i));
            ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>((u"EasySetData00" + two(i)).c_str()),
                                      REG_BINARY, v.data(), static_cast<DWORD>(v.size())),
                      static_cast<DWORD>(ERROR_SUCCESS));
        }
        DWORD n = static_cast<DWORD>(publicValues);
        ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"EasySetDataCnt"), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&n), 4),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(admin);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
        for (int i = 2; i <= ownValues; ++i) {
            const std::vector<BYTE> v = named(u"Own" + two(i));
            ASSERT_EQ(RegSetValueExW(key, (u"EasySetData00" + two(i)).c_str(), 0, REG_BINARY, v.data(),
                                     static_cast<DWORD>(v.size())),
                      ERROR_SUCCESS);
        }
        n = static_cast<DWORD>(ownValues);
        ASSERT_EQ(RegSetValueExW(key, u"EasySetDataCnt", 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The printer's driver name.
    std::u16string DriverName() {
        DWORD needed = 0;
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed ? needed : 1);
        if (!GetPrinterW(printer_, 2, info.data(), needed, &needed))
            return u"";
        const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
        return p->pDriverName ? std::u16string(p->pDriverName) : u"";
    }
    // The printer's default document settings as DocumentPropertiesW gives them.
    std::vector<BYTE> DefaultDevmode() {
        LONG size = DocumentPropertiesW(nullptr, printer_, name_.data(), nullptr, nullptr, 0);
        EXPECT_GT(size, 0);
        std::vector<BYTE> dm(static_cast<size_t>(size > 0 ? size : 0));
        EXPECT_GE(DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<PDEVMODEW>(dm.data()),
                                      nullptr, DM_OUT_BUFFER),
                  0);
        return dm;
    }
    // The document sheet on `in`, the script run on its frame, then the end button; the returned settings.
    std::vector<BYTE> Sheet(const std::vector<BYTE>& in, std::vector<testkit::UiAction> actions, int end,
                            LONG* result = nullptr) {
        ui_->Script(0, std::move(actions), end);
        std::vector<BYTE> out(in.size());
        const LONG r =
            DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<PDEVMODEW>(out.data()),
                                reinterpret_cast<PDEVMODEW>(const_cast<BYTE*>(in.data())),
                                DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT);
        if (result)
            *result = r;
        return out;
    }
    // The page of the sheet that holds the orientation buttons (the tabs clicked in order until one does).
    static HWND BasicsPage(testkit::Ui& ui, HWND sheet) {
        auto state = testkit::Ui::Sheet(sheet);
        for (int i = 0; state && i < static_cast<int>(state->tabs.size()); ++i) {
            ui.ClickTab(sheet, i);
            HWND page = testkit::Ui::CurrentPage(sheet);
            if (page && GetDlgItem(page, kLandscape))
                return page;
        }
        return nullptr;
    }
    // The Save dialog's script: the name, the scope (public when `shared`), the comment, OK.
    void ScriptSave(const std::u16string& name, bool shared, std::vector<std::string>* seen = nullptr) {
        ui_->Script(kSaveTemplate, {[=](testkit::Ui& ui, HWND dlg) {
                        if (seen) {
                            seen->push_back(IsDlgButtonChecked(dlg, kSharing) ? "shared" : "own");
                            seen->push_back(IsWindowEnabled(GetDlgItem(dlg, kSharing)) ? "choice" : "fixed");
                        }
                        ui.TypeInto(dlg, kName, name);
                        ui.Check(dlg, kSharing, shared);
                        ui.TypeInto(dlg, kComment, u"two-up, both sides");
                    }},
                    IDOK);
    }
    // Two-up in the private settings, signed again.
    static std::vector<BYTE> TwoUp(std::vector<BYTE> dm) {
        auto* o = &reinterpret_cast<DRVDEVMODE*>(dm.data())->OemDev;
        o->bNup = 1;
        o->nNup = 1;
        o->nPageLayout = 0;
        o->bNupBorder_ui = 0;
        SetOemDevChecksum(o);
        return dm;
    }
    // Two pages printed with the settings; the decoded sides.
    std::vector<xldec::Side> PrintTwoPages(const std::vector<BYTE>& dm, xldec::Result* decoded) {
        const std::u16string queue = testkit::QueueNameOf(setup_);
        HDC hdc = CreateDCW(nullptr, queue.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(hdc, nullptr);
        if (!hdc)
            return {};
        const char16_t* file = u"C:\\Output\\preset.prn";
        DOCINFOW di{sizeof(DOCINFOW), u"preset", file, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        for (int p = 0; p < 2; ++p) {
            EXPECT_GT(StartPage(hdc), 0);
            PatBlt(hdc, 300, 300, (p + 1) * xldec::kMarkerStep, xldec::kMarkerHeight, BLACKNESS);
            EXPECT_GT(EndPage(hdc), 0);
        }
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        const std::string job = testkit::ReadHostFile(Machine().Host(file));
        const size_t start = job.find(") HP-PCL XL");
        const size_t end = start == std::string::npos ? start : job.find("\x1B%-12345X", start);
        EXPECT_NE(start, std::string::npos);
        if (start == std::string::npos)
            return {};
        *decoded = xldec::Decode(std::vector<uint8_t>(
            job.begin() + static_cast<long>(start),
            end == std::string::npos ? job.end() : job.begin() + static_cast<long>(end)));
        EXPECT_TRUE(decoded->ok) << decoded->error;
        return xldec::SummariseSides(*decoded);
    }
};

class UserPresetRowTest : public PresetRowTest {
protected:
    void SetUp() override {
        PresetRowTest::SetUp();
        Machine().Set("admin", "0");
    }
};

} // namespace

// Opening on the default settings selects "Default" with Save off; a hand change on Basics shows "Untitled"
// and offers Save; picking "Untitled" applies nothing; the sheet returns state 3 with an empty name.
TEST_F(PresetRowTest, DefaultOnOpeningUntitledAfterAHandChange) {
    std::vector<std::string> seen;
    const std::vector<BYTE> in = DefaultDevmode();
    const std::vector<BYTE> out =
        Sheet(in, {[&](testkit::Ui& ui, HWND sheet) {
                  HWND page = BasicsPage(ui, sheet);
                  ASSERT_NE(page, nullptr);
                  seen.push_back(Narrow(ComboText(page)));
                  seen.push_back(Enabled(page, kSave) ? "save" : "no save");
                  seen.push_back(Enabled(page, kEdit) ? "edit" : "no edit");
                  ui.ClickItem(page, kLandscape);
                  seen.push_back(Narrow(ComboText(page)));
                  seen.push_back(Enabled(page, kSave) ? "save" : "no save");
                  // "Untitled" picked again: nothing applied, the page reloaded.
                  const int untitled = IndexOf(ComboEntries(page), u"Untitled");
                  ui.Select(page, kCombo, untitled);
                  seen.push_back(Narrow(ComboText(page)));
                  seen.push_back(IsDlgButtonChecked(page, kLandscape) ? "landscape" : "portrait");
              }},
              IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"Default", "no save", "edit", "Untitled", "save", "Untitled",
                                              "landscape"}));
    EXPECT_EQ(Oem(out)->nPresetKind, 3);
    EXPECT_EQ(PresetName(Oem(out)), u"");
    EXPECT_EQ(Oem(out)->nOrientation, 2);
}

// A user's own preset: saved from a sheet on two-up settings after a change by hand (stored under the user's
// key with its header and order), picked in a new sheet on the defaults (name shown), returned by OK with
// its settings and state, and printed: the job carries two pages on one side.
TEST_F(UserPresetRowTest, ASavedPresetPickedInANewSheetPrintsItsSettings) {
    std::vector<std::string> saveDialog, first, second;
    const std::vector<BYTE> defaults = DefaultDevmode();
    ScriptSave(u"Handouts", false, &saveDialog);
    Sheet(TwoUp(defaults), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              first.push_back(Narrow(ComboText(page)));
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kPortrait);
              first.push_back(Narrow(ComboText(page)));
              ui.ClickItem(page, kSave);
              first.push_back(Narrow(ComboText(page)));
              first.push_back(Enabled(page, kSave) ? "save" : "no save");
          }},
          IDCANCEL);
    EXPECT_EQ(saveDialog, (std::vector<std::string>{"own", "fixed"}));
    // The default preset names no key, so it reproduces any settings; a change by hand leaves it, and the
    // saved preset is selected.
    EXPECT_EQ(first, (std::vector<std::string>{"Default", "Untitled", "Handouts", "no save"}));

    // The stored preset: header fields at their offsets, the text after it, the order entry.
    std::u16string key;
    const std::vector<BYTE> stored = UserValue(u"EasySetData0001", nullptr, &key);
    ASSERT_GE(stored.size(), 792u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data()), 4), "OVES");
    EXPECT_EQ(U32(stored.data() + 4), 1u);
    EXPECT_EQ(Wide(stored.data() + 8, 32), u"Handouts");
    EXPECT_EQ(Wide(stored.data() + 72, 256), u"two-up, both sides");
    EXPECT_EQ(Wide(stored.data() + 658, 16), u"1.2.6");
    EXPECT_EQ(Wide(stored.data() + 690, 32), u"Windows NT x64");
    EXPECT_EQ(Wide(stored.data() + 754, 8), u"EN-US");
    EXPECT_EQ(U32(stored.data() + 788), stored.size() - 792);
    EXPECT_EQ(std::vector<BYTE>(stored.begin() + 770, stored.begin() + 778), std::vector<BYTE>(8, 0));
    // The same value read by the independent reader of the header.
    const std::map<std::string, std::string> header = ReferenceHeader(stored);
    auto field = [&](const char* key) {
        const auto it = header.find(key);
        return it == header.end() ? std::string("<missing>") : it->second;
    };
    const std::vector<std::pair<std::string, std::string>> want = {
        {"magic", "OVES"},
        {"versionnum", "1"},
        {"name", "Handouts"},
        {"comment", "two-up, both sides"},
        {"model", Narrow(DriverName())},
        {"version", "1.2.6"},
        {"system", "Windows NT x64"},
        {"language", "EN-US"},
        {"restore", "0000000000000000"},
        {"fixed", "0"},
        {"reserved", "0"},
        {"textbytes", std::to_string(stored.size() - 792)},
        {"textfollows", std::to_string(stored.size() - 792)},
        {"text", "[DriverInfo]"},
    };
    for (const auto& [key, value] : want)
        EXPECT_EQ(field(key.c_str()), value) << key;
    DWORD type = 0;
    // The order: the shipped public presets, then the new one last.
    const std::vector<BYTE> orderCount = UserValue(u"EasySetOrderCnt");
    ASSERT_EQ(orderCount.size(), 4u);
    const uint32_t n = U32(orderCount.data());
    std::u16string lastName = u"EasySetOrder";
    lastName += static_cast<char16_t>(u'0' + n / 10);
    lastName += static_cast<char16_t>(u'0' + n % 10);
    const std::vector<BYTE> order = UserValue(lastName.c_str(), &type);
    ASSERT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Wide(order.data(), order.size() / 2), u"1,Handouts");
    const std::vector<BYTE> count = UserValue(u"EasySetDataCnt");
    ASSERT_EQ(count.size(), 4u);
    EXPECT_EQ(U32(count.data()), 1u);

    // A new sheet on the defaults: "Default"; the preset picked, its settings shown and returned.
    const std::vector<BYTE> out = Sheet(defaults, {[&](testkit::Ui& ui, HWND sheet) {
                                            HWND page = BasicsPage(ui, sheet);
                                            ASSERT_NE(page, nullptr);
                                            second.push_back(Narrow(ComboText(page)));
                                            const int at = IndexOf(ComboEntries(page), u"Handouts");
                                            ASSERT_GE(at, 0);
                                            ui.Select(page, kCombo, at);
                                            second.push_back(Narrow(ComboText(page)));
                                            second.push_back(Enabled(page, kSave) ? "save" : "no save");
                                        }},
                                        IDOK);
    EXPECT_EQ(second, (std::vector<std::string>{"Default", "Handouts", "no save"}));
    const OEMDEV* o = Oem(out);
    EXPECT_EQ(o->nPresetKind, 2);
    EXPECT_EQ(PresetName(o), u"Handouts");
    EXPECT_EQ(o->bNup, 1);
    EXPECT_EQ(o->nNup, 1);

    xldec::Result decoded;
    const std::vector<xldec::Side> sides = PrintTwoPages(out, &decoded);
    ASSERT_EQ(sides.size(), 1u) << decoded.Listing();
    EXPECT_EQ(xldec::MarkerList(sides), "1,2") << decoded.Listing();
}

// A preset picked and the sheet cancelled: the caller's settings come back byte for byte.
TEST_F(UserPresetRowTest, CancelAfterPickingAPresetReturnsTheSettingsUnchanged) {
    const std::vector<BYTE> defaults = DefaultDevmode();
    ScriptSave(u"Wide", false);
    const std::vector<BYTE> twoUp = TwoUp(defaults);
    Sheet(twoUp, {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kPortrait);
              ui.ClickItem(page, kSave);
          }},
          IDCANCEL);
    std::u16string picked;
    LONG result = 0;
    const std::vector<BYTE> out = Sheet(defaults, {[&](testkit::Ui& ui, HWND sheet) {
                                            HWND page = BasicsPage(ui, sheet);
                                            ASSERT_NE(page, nullptr);
                                            ui.Select(page, kCombo, IndexOf(ComboEntries(page), u"Wide"));
                                            picked = ComboText(page);
                                        }},
                                        IDCANCEL, &result);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(picked, u"Wide");
    // Nothing is written to the caller's buffer, and the printer's settings are as they were.
    EXPECT_EQ(out, std::vector<BYTE>(defaults.size(), 0));
    EXPECT_EQ(DefaultDevmode(), defaults);
}

// The Save dialog of an administrator: an empty name (by the description's rule for names) and a name its
// scope already has (the shipped public preset's) are refused with their messages and the dialog stays; the
// same name as a per-user preset is accepted and becomes the selected entry.
TEST_F(PresetRowTest, SaveRefusesEmptyAndTakenNamesOfItsScope) {
    std::vector<std::string> dialog;
    std::u16string after;
    ui_->Script(kSaveTemplate, {[&](testkit::Ui& ui, HWND dlg) {
                    dialog.push_back(IsDlgButtonChecked(dlg, kSharing) ? "shared" : "own");
                    dialog.push_back(IsWindowEnabled(GetDlgItem(dlg, kSharing)) ? "choice" : "fixed");
                    ui.ClickItem(dlg, IDOK);
                    dialog.push_back(IsWindow(dlg) ? "open" : "closed");
                    ui.TypeInto(dlg, kName, u"2-up duplex");
                    ui.ClickItem(dlg, IDOK);
                    dialog.push_back(IsWindow(dlg) ? "open" : "closed");
                    ui.Check(dlg, kSharing, false);
                }},
                IDOK);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
              after = ComboText(page);
          }},
          IDCANCEL);
    EXPECT_EQ(dialog, (std::vector<std::string>{"shared", "choice", "open", "open"}));
    const std::vector<testkit::RecordedMessageBox> boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The description's rule for the name (1 to 30 characters) answers first.
    EXPECT_NE(boxes[0].text.find(u"Length: 1 to 30"), std::u16string::npos) << Narrow(boxes[0].text);
    EXPECT_NE(boxes[1].text.find(u"\"2-up duplex\" is already in use"), std::u16string::npos)
        << Narrow(boxes[1].text);
    EXPECT_NE(boxes[1].text.find(u"Enter another name"), std::u16string::npos) << Narrow(boxes[1].text);
    EXPECT_EQ(boxes[1].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(after, u"2-up duplex");
    const std::vector<BYTE> stored = UserValue(u"EasySetData0001");
    ASSERT_GE(stored.size(), 792u);
    EXPECT_EQ(Wide(stored.data() + 8, 32), u"2-up duplex") << "kept as the user's own";
}

// A user with 20 presets of their own gets Save off even on "Untitled"; Edit stays on.
TEST_F(UserPresetRowTest, TwentyOwnPresetsLeaveNoRoomToSave) {
    ScriptSave(u"P00", false);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
          }},
          IDCANCEL);
    std::u16string path;
    const std::vector<BYTE> one = UserValue(u"EasySetData0001", nullptr, &path);
    ASSERT_GE(one.size(), 792u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    for (int i = 1; i <= 20; ++i) {
        std::vector<BYTE> v = one;
        const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                                    std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
        std::memset(v.data() + 8, 0, 64);
        std::memcpy(v.data() + 8, name.data(), name.size() * 2);
        std::u16string value = u"EasySetData00" + name.substr(1);
        ASSERT_EQ(RegSetValueExW(key, value.c_str(), 0, REG_BINARY, v.data(), static_cast<DWORD>(v.size())),
                  ERROR_SUCCESS);
    }
    DWORD count = 20;
    ASSERT_EQ(RegSetValueExW(key, u"EasySetDataCnt", 0, REG_DWORD, reinterpret_cast<BYTE*>(&count), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::vector<std::string> seen;
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              seen.push_back(std::to_string(ComboEntries(page).size()));
              ui.ClickItem(page, kPortrait);
              ui.ClickItem(page, kLandscape);
              seen.push_back(Narrow(ComboText(page)));
              seen.push_back(Enabled(page, kSave) ? "save" : "no save");
              seen.push_back(Enabled(page, kEdit) ? "edit" : "no edit");
          }},
          IDCANCEL);
    // The default preset, three shipped public presets and the 20 of the user.
    EXPECT_EQ(seen, (std::vector<std::string>{"24", "Untitled", "no save", "edit"}));
}

// The printer's administrator may save while the list holds fewer than 50 presets in all, whatever their
// scope; a user counts only their own (fewer than 20). Public presets are the printer's data, the own ones
// the user's key; the list below holds the default preset, the three shipped ones and the values written.
TEST_F(PresetRowTest, FiftyPresetsInAllLeaveTheAdministratorNoRoomToSave) {
    ScriptSave(u"Own01", false);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
          }},
          IDCANCEL);
    std::u16string path;
    const std::vector<BYTE> own = UserValue(u"EasySetData0001", nullptr, &path);
    ASSERT_GE(own.size(), 792u);
    ASSERT_EQ(PublicCount(), 3u) << "the shipped presets";
    auto fill = [&](int publicValues, int ownValues) { FillPresets(own, path, publicValues, ownValues); };
    const struct {
        const char* who;
        int publicValues, ownValues;
        const char* want; // entries, then Save on "Untitled"
    } cases[] = {
        {"1", 29, 19, "49 save"}, // 30 public, 19 own
        {"1", 30, 19, "50 no save"},
        {"0", 30, 19, "50 save"}, // a user: 19 own of 20
        {"1", 26, 20, "47 save"}, // the own limit is not the administrator's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + c.want);
        Machine().Set("admin", "1"); // the printer's data is written with the administrator's rights
        fill(c.publicValues, c.ownValues);
        Machine().Set("admin", c.who);
        std::string seen;
        Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
                  HWND page = BasicsPage(ui, sheet);
                  ASSERT_NE(page, nullptr);
                  seen = std::to_string(ComboEntries(page).size());
                  ui.ClickItem(page, IsDlgButtonChecked(page, kLandscape) ? kPortrait : kLandscape);
                  seen +=
                      Narrow(ComboText(page)) == "Untitled" && Enabled(page, kSave) ? " save" : " no save";
              }},
              IDCANCEL);
        EXPECT_EQ(seen, c.want);
    }
}

namespace {

// The printer reached as a connection to a print server.
class ConnectionPresetRowTest : public PresetRowTest {
protected:
    ConnectionPresetRowTest() { setup_.server = u"PRINTSRV"; }
};

} // namespace

// An application's document settings on a connection printer: Save and Edit stay off, also on "Untitled".
TEST_F(ConnectionPresetRowTest, AnApplicationsSheetOnAConnectionOffersNeitherSaveNorEdit) {
    std::vector<std::string> seen;
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              seen.push_back(Narrow(ComboText(page)));
              seen.push_back(Enabled(page, kSave) ? "save" : "no save");
              seen.push_back(Enabled(page, kEdit) ? "edit" : "no edit");
          }},
          IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::string>{"Untitled", "no save", "no edit"}));
}

// A preset entry drawn by the row: its scope mark, then its icon, each as the mask (SRCAND) and then the
// image (SRCINVERT), at half a dialog base unit and 18 pixels further, centred in the item's height.
TEST_F(UserPresetRowTest, APresetEntryDrawsItsMarkAndIconMaskFirst) {
    std::vector<std::string> blits;
    ScriptSave(u"Marked", false);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
              HWND combo = GetDlgItem(page, kCombo);
              const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
              ASSERT_GE(sel, 0);
              DRAWITEMSTRUCT dis{};
              dis.CtlType = ODT_COMBOBOX;
              dis.CtlID = kCombo;
              dis.itemID = static_cast<UINT>(sel);
              dis.itemAction = ODA_DRAWENTIRE;
              dis.itemState = ODS_COMBOBOXEDIT;
              dis.hwndItem = combo;
              dis.hDC = GetDC(combo);
              dis.rcItem = {0, 0, 150, 20};
              dis.itemData = static_cast<ULONG_PTR>(SendMessageW(combo, CB_GETITEMDATA, sel, 0));
              testkit::GdiRecording rec;
              SendMessageW(page, WM_DRAWITEM, kCombo, reinterpret_cast<LPARAM>(&dis));
              ReleaseDC(combo, dis.hDC);
              for (const std::string& c : rec.Calls())
                  if (c.rfind("BitBlt(", 0) == 0)
                      blits.push_back(c);
          }},
          IDCANCEL);
    const int m = LOWORD(GetDialogBaseUnits()) / 2;
    auto at = [](int x, const char* rop) { return "BitBlt(" + std::to_string(x) + ",2,16,16," + rop + ")"; };
    EXPECT_EQ(blits, (std::vector<std::string>{at(m, "0x8800c6"), at(m, "0x660046"), at(m + 18, "0x8800c6"),
                                               at(m + 18, "0x660046")}));
}

// The Edit dialog on the user's two presets: a rename, a move up and a delete are thrown away by Cancel
// (the stores as they were), and stored in the order shown by OK; the row then lists what the dialog
// showed.
TEST_F(UserPresetRowTest, EditChangesReachTheStoresOnlyThroughOk) {
    ScriptSave(u"First", false);
    ScriptSave(u"Second", false);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
              ui.ClickItem(page, kPortrait);
              ui.ClickItem(page, kSave);
          }},
          IDCANCEL);
    const std::vector<BYTE> first = UserValue(u"EasySetData0001"), second = UserValue(u"EasySetData0002");
    ASSERT_EQ(Wide(first.data() + 8, 32), u"First");
    ASSERT_EQ(Wide(second.data() + 8, 32), u"Second");
    auto edits = [&](std::vector<std::string>* seen) {
        return [=](testkit::Ui& ui, HWND dlg) {
            std::vector<std::u16string> entries;
            for (LRESULT i = 0, n = SendDlgItemMessageW(dlg, 1907, LB_GETCOUNT, 0, 0); i < n; ++i) {
                char16_t t[64] = {};
                SendDlgItemMessageW(dlg, 1907, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
                entries.emplace_back(t);
            }
            const int at = IndexOf(entries, u"Second");
            ASSERT_GE(at, 1);
            ui.Select(dlg, 1907, at);
            ui.Pump();
            if (seen) {
                char16_t name[64] = {};
                GetDlgItemTextW(dlg, kName, name, 64);
                seen->push_back(Narrow(name));
                seen->push_back(IsWindowEnabled(GetDlgItem(dlg, 1908)) ? "up" : "no up");
            }
            ui.TypeInto(dlg, kName, u"Renamed");
            ui.ClickItem(dlg, 1908); // up, above "First"
            ui.Select(dlg, 1907, at);
            ui.Pump();
            ui.AnswerMessageBoxes({IDYES});
            ui.ClickItem(dlg, 1910); // "First" deleted
            ui.Pump();
        };
    };
    std::vector<std::string> seen;
    ui_->Script(168, {edits(&seen)}, IDCANCEL);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kEdit);
          }},
          IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::string>{"Second", "up"}));
    EXPECT_EQ(UserValue(u"EasySetData0001"), first) << "Cancel keeps the stores";
    EXPECT_EQ(UserValue(u"EasySetData0002"), second);

    std::vector<std::u16string> row;
    ui_->Script(168, {edits(nullptr)}, IDOK);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kEdit);
              row = ComboEntries(page);
          }},
          IDCANCEL);
    const std::vector<BYTE> kept = UserValue(u"EasySetData0001");
    ASSERT_GE(kept.size(), 792u);
    EXPECT_EQ(Wide(kept.data() + 8, 32), u"Renamed");
    EXPECT_TRUE(UserValue(u"EasySetData0002").empty()) << "the deleted preset's value is gone";
    EXPECT_EQ(IndexOf(row, u"First"), -1);
    EXPECT_GE(IndexOf(row, u"Renamed"), 0);
}

namespace {

// The scripts of the Edit dialog and its Option dialog: the default preset selected (what it allows is
// noted), then the last preset, Option, Select All, the Option dialog's end button, the Edit dialog's OK.
void ScriptOptionSelectAll(testkit::Ui& kit, int optionEnd, std::vector<std::string>* defaultControls) {
    kit.Script(168, {[=](testkit::Ui& ui, HWND dlg) {
                   ui.Select(dlg, 1907, 0);
                   ui.Pump();
                   defaultControls->push_back(IsWindowEnabled(GetDlgItem(dlg, kName)) ? "name" : "no name");
                   defaultControls->push_back(IsWindowEnabled(GetDlgItem(dlg, 1910)) ? "delete"
                                                                                     : "no delete");
                   const int last = static_cast<int>(SendDlgItemMessageW(dlg, 1907, LB_GETCOUNT, 0, 0)) - 1;
                   ui.Select(dlg, 1907, last);
                   ui.Pump();
                   ui.ClickItem(dlg, 1913);
               }},
               IDOK);
    kit.Script(170, {[](testkit::Ui& ui, HWND dlg) { ui.ClickItem(dlg, 1034); }}, optionEnd);
}

} // namespace

// Option: Select All and OK gives restore bytes 0 to 5 (and 6 for the printer's administrator); byte 7 is
// not touched; Cancel changes nothing. The default preset's name cannot be edited nor the preset deleted.
TEST_F(PresetRowTest, OptionSelectAllSetsTheRestoreBytesOfTheUsersRight) {
    for (const bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "administrator" : "user");
        Machine().Set("admin", admin ? "1" : "0");
        for (const int end : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(end);
            const std::u16string name = admin ? (end == IDOK ? u"AdminOk" : u"AdminCancel")
                                              : (end == IDOK ? u"UserOk" : u"UserCancel");
            ScriptSave(name, false);
            Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
                      HWND page = BasicsPage(ui, sheet);
                      ASSERT_NE(page, nullptr);
                      ui.ClickItem(page, IsDlgButtonChecked(page, kLandscape) ? kPortrait : kLandscape);
                      ui.ClickItem(page, kSave);
                  }},
                  IDCANCEL);
            std::vector<std::string> defaults;
            ScriptOptionSelectAll(*ui_, end, &defaults);
            Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
                      HWND page = BasicsPage(ui, sheet);
                      ASSERT_NE(page, nullptr);
                      ui.ClickItem(page, kEdit);
                  }},
                  IDCANCEL);
            EXPECT_EQ(defaults, (std::vector<std::string>{"no name", "no delete"}));
            // The last per-user value is the preset just saved.
            const std::vector<BYTE> count = UserValue(u"EasySetDataCnt");
            ASSERT_EQ(count.size(), 4u);
            std::u16string value = u"EasySetData000";
            value += static_cast<char16_t>(u'0' + U32(count.data()));
            const std::vector<BYTE> stored = UserValue(value.c_str());
            ASSERT_GE(stored.size(), 792u);
            ASSERT_EQ(Wide(stored.data() + 8, 32), name);
            const std::vector<BYTE> restore(stored.begin() + 770, stored.begin() + 778);
            const BYTE on = end == IDOK ? 1 : 0;
            EXPECT_EQ(restore,
                      (std::vector<BYTE>{on, on, on, on, on, on, static_cast<BYTE>(admin ? on : 0), 0}));
        }
    }
}

namespace {

// The rows the summary list shows: caption, value, detail and the box ("on", "off" or "" for none).
std::vector<std::string> SummaryRows(HWND dlg) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dlg, 1916);
    for (LRESULT i = 0, n = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); i < n; ++i) {
        std::string row;
        for (int sub = 0; sub < 3; ++sub) {
            char16_t text[128] = {};
            LVITEMW item{};
            item.iSubItem = sub;
            item.pszText = text;
            item.cchTextMax = 128;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            row += (sub ? "|" : "") + Narrow(text);
        }
        const UINT image = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i),
                                                          LVIS_STATEIMAGEMASK)) >>
                           12;
        row += image == 2 ? "|on" : image == 1 ? "|off" : "|";
        out.push_back(row);
    }
    return out;
}

// The rows of a summary that start with one of the captions.
std::vector<std::string> Pick(const std::vector<std::string>& rows,
                              std::initializer_list<const char*> captions) {
    std::vector<std::string> out;
    for (const std::string& r : rows)
        for (const char* c : captions)
            if (r.rfind(std::string(c) + "|", 0) == 0)
                out.push_back(r);
    return out;
}

void ClickTabOf(testkit::Ui& ui, HWND tabs, int index) {
    RECT rc{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
    ui.ClickAt(tabs, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    ui.Pump();
}

RECT Screen(HWND dlg, int id) {
    RECT rc{};
    GetWindowRect(id ? GetDlgItem(dlg, id) : dlg, &rc);
    return rc;
}

std::u16string TextOf(HWND dlg, int id) {
    char16_t text[64] = {};
    GetDlgItemTextW(dlg, id, text, 64);
    return text;
}

} // namespace

// The Edit dialog opens without its summary: OK, Cancel and Help beside the summary button and the dialog
// ending 12 pixels below it. The button shows the summary (the buttons 5 pixels below the tabs) and hides it
// again. The summary lists the selected preset's settings per page: the default preset's portrait one-sided
// pages, the saved preset's landscape 2-up duplex; the tabs are the six pages without Finishing.
TEST_F(UserPresetRowTest, EditShowsTheSummaryOfTheSelectedPresetAndFoldsItAway) {
    ScriptSave(u"Wide", false);
    Sheet(TwoUp(DefaultDevmode()), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
          }},
          IDCANCEL);
    std::vector<std::string> geometry, tabs;
    std::vector<std::string> basicDefault, basicSaved, layoutSaved;
    ui_->Script(168, {[&](testkit::Ui& ui, HWND dlg) {
                    auto note = [&](const char* state) {
                        const RECT d = Screen(dlg, 0), t = Screen(dlg, 1915), s = Screen(dlg, 1914),
                                   ok = Screen(dlg, IDOK);
                        const bool shown = IsWindowVisible(GetDlgItem(dlg, 1915)) != FALSE;
                        const LONG wantTop = shown ? t.bottom + 5 : s.top;
                        const LONG wantBottom = (shown ? t.bottom + 5 + (ok.bottom - ok.top) : s.bottom) + 12;
                        geometry.push_back(std::string(state) + (shown ? " shown" : " hidden") +
                                           (ok.top == wantTop ? " buttons placed" : " buttons misplaced") +
                                           (d.bottom == wantBottom ? " height" : " wrong height") + " " +
                                           Narrow(TextOf(dlg, 1914)));
                    };
                    note("opened");
                    const RECT before = Screen(dlg, 0);
                    ui.ClickItem(dlg, 1914);
                    note("clicked");
                    const RECT after = Screen(dlg, 0);
                    geometry.push_back(before.left == after.left && before.top == after.top &&
                                               before.right == after.right
                                           ? "same place and width"
                                           : "moved");
                    HWND tabCtl = GetDlgItem(dlg, 1915);
                    for (LRESULT i = 0, n = SendMessageW(tabCtl, TCM_GETITEMCOUNT, 0, 0); i < n; ++i) {
                        char16_t text[64] = {};
                        TCITEMW item{};
                        item.mask = TCIF_TEXT;
                        item.pszText = text;
                        item.cchTextMax = 64;
                        SendMessageW(tabCtl, TCM_GETITEMW, static_cast<WPARAM>(i),
                                     reinterpret_cast<LPARAM>(&item));
                        tabs.push_back(Narrow(text));
                    }
                    ui.Select(dlg, 1907, 0);
                    ui.Pump();
                    basicDefault = Pick(SummaryRows(dlg), {"Orientation", "Collate"});
                    const int last = static_cast<int>(SendDlgItemMessageW(dlg, 1907, LB_GETCOUNT, 0, 0)) - 1;
                    ui.Select(dlg, 1907, last);
                    ui.Pump();
                    basicSaved = Pick(SummaryRows(dlg), {"Orientation"});
                    ClickTabOf(ui, tabCtl, 1);
                    layoutSaved = Pick(SummaryRows(dlg), {"Pages per Sheet", "Double Sides"});
                    ui.ClickItem(dlg, 1914);
                    note("clicked again");
                }},
                IDCANCEL);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kEdit);
          }},
          IDCANCEL);
    EXPECT_EQ(geometry, (std::vector<std::string>{
                            "opened hidden buttons placed height Show Settings",
                            "clicked shown buttons placed height Hide Settings", "same place and width",
                            "clicked again hidden buttons placed height Show Settings"}));
    EXPECT_EQ(tabs, (std::vector<std::string>{"Basic", "Layout", "Cover Page", "Watermark/Overlay", "Quality",
                                              "Other"}));
    EXPECT_EQ(basicDefault, (std::vector<std::string>{"Orientation|Portrait||", "Collate|On||on"}));
    EXPECT_EQ(basicSaved, (std::vector<std::string>{"Orientation|Landscape||"}));
    ASSERT_EQ(layoutSaved.size(), 2u);
    EXPECT_EQ(layoutSaved[0].substr(0, 19), "Pages per Sheet|On|");
    EXPECT_EQ(layoutSaved[0].substr(layoutSaved[0].size() - 3), "|on");
}

namespace {

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void WriteHost(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

int ListCount(HWND dlg) {
    return static_cast<int>(SendDlgItemMessageW(dlg, 1907, LB_GETCOUNT, 0, 0));
}

void SelectNamed(testkit::Ui& ui, HWND dlg, const std::u16string& name) {
    for (int i = 0, n = ListCount(dlg); i < n; ++i) {
        char16_t t[64] = {};
        SendDlgItemMessageW(dlg, 1907, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
        if (name == t) {
            ui.Select(dlg, 1907, i);
            ui.Pump();
            return;
        }
    }
    ADD_FAILURE() << "no entry " << Narrow(name);
}

} // namespace

// Export writes the preset's stored text as UTF-8 with a byte-order mark; a file that cannot be written
// shows message 243 and the Save dialog again until Cancel. Import checks the chosen file before the dialog
// closes: each refused file leaves the list as it was, an accepted one adds a per-user entry; the Edit
// dialog's Cancel then keeps the stores as they were.
TEST_F(UserPresetRowTest, PresetFilesExportTheStoredTextAndImportOnlyWhatFitsThisDriver) {
    ScriptSave(u"Wide", false);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
          }},
          IDCANCEL);
    const std::vector<BYTE> stored = UserValue(u"EasySetData0001");
    ASSERT_GT(stored.size(), 792u);
    const std::u16string driver = Wide(stored.data() + 584, 37);
    std::u16string text(reinterpret_cast<const char16_t*>(stored.data() + 792), (stored.size() - 792) / 2);
    CreateDirectoryW(u"C:\\Output", nullptr);
    // "taken.QSF" is a folder: no file can be written there.
    CreateDirectoryW(u"C:\\Output\\taken.QSF", nullptr);

    int exportTries = 0;
    std::vector<std::u16string> exportBoxes;
    ui_->Script(168, {[&](testkit::Ui& ui, HWND dlg) {
                    SelectNamed(ui, dlg, u"Wide");
                    auto count = [&](testkit::Ui&, HWND) { ++exportTries; };
                    ui.AnswerFileDialogs({{u"C:\\Output\\taken", 0, count},
                                          {u"C:\\Output\\taken", 0, count},
                                          {std::nullopt, 0, {}}});
                    const size_t before = ui.MessageBoxes().size();
                    ui.ClickItem(dlg, 1912);
                    for (size_t i = before; i < ui.MessageBoxes().size(); ++i)
                        exportBoxes.push_back(ui.MessageBoxes()[i].text);
                    ui.AnswerFileDialogs({{u"C:\\Output\\wide", 0, {}}});
                    ui.ClickItem(dlg, 1912);
                }},
                IDCANCEL);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kEdit);
          }},
          IDCANCEL);
    EXPECT_EQ(exportTries, 2);
    const std::u16string unwritable =
        u"The setting cannot be written to this file. \nChoose another folder or file name.";
    EXPECT_EQ(exportBoxes, (std::vector<std::u16string>{unwritable, unwritable}));
    const std::string file = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\wide.QSF"));
    ASSERT_EQ(file, "\xEF\xBB\xBF" + Utf8(text)) << "the stored text, byte for byte";

    // Preset files that differ from the exported one in one header line.
    auto quoted = [](const std::string& key, const std::string& value) { return key + "=\"" + value + "\""; };
    const std::string model = quoted("model", Utf8(driver));
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string typed; // the name typed in the dialog
        std::vector<int> answers;
        std::u16string box; // the one message shown (empty: none)
        bool imported;
    };
    const std::u16string invalid = u"The file is not a settings file of this driver.";
    const std::u16string older = u"The file was made by driver version 1.2.5; this driver is version 1.2.6. "
                                 u"\nDo you want to import it?";
    const std::vector<Case> cases = {
        {"another version number",
         Replace(file, "versionnum=1", "versionnum=2"),
         u"A",
         {IDOK},
         invalid,
         false},
        {"another language",
         Replace(file, quoted("language", "EN-US"), quoted("language", "DE-DE")),
         u"B",
         {IDOK},
         invalid,
         false},
        {"another model",
         Replace(file, model, quoted("model", "OTHER MODEL")),
         u"C",
         {IDOK},
         u"The file was made for the printer model OTHER MODEL. \nThis printer is " + driver + u".",
         false},
        {"the monochrome driver's file",
         Replace(file, model, quoted("model", Utf8(driver) + " Mono")),
         u"D",
         {IDOK},
         u"The file was made for the printer model " + driver + u" Mono. \nThis printer is " + driver + u".",
         false},
        {"another system",
         Replace(file, quoted("system", "Windows NT x64"), quoted("system", "Windows 98")),
         u"E",
         {IDOK},
         u"The file was made for the operating system Windows 98. \nThis computer runs Windows NT x64.",
         false},
        {"another driver version, No",
         Replace(file, quoted("version", "1.2.6"), quoted("version", "1.2.5")),
         u"F",
         {IDNO},
         older,
         false},
        {"an empty name", file, u"", {IDOK}, u"Enter a name for the imported setting.", false},
        {"the name of an own preset",
         file,
         u"Wide",
         {IDOK},
         u"One of your own settings already has this name. \nEnter another name.",
         false},
        {"another driver version, Yes",
         Replace(file, quoted("version", "1.2.6"), quoted("version", "1.2.5")),
         u"Older",
         {IDYES},
         older,
         true},
        {"a name typed without its extension", file, u"Typed", {}, u"", true},
    };
    std::vector<std::string> seen, want;
    for (size_t i = 0; i < cases.size(); ++i)
        WriteHost(Machine().Host(u"C:\\Output\\case" + std::u16string(1, u'a' + static_cast<char16_t>(i)) +
                                 u".QSF"),
                  cases[i].bytes);
    ui_->Script(168, {[&](testkit::Ui& ui, HWND dlg) {
                    SelectNamed(ui, dlg, u"Wide");
                    for (size_t i = 0; i < cases.size(); ++i) {
                        const Case& c = cases[i];
                        const std::u16string path = u"C:\\Output\\case" +
                                                    std::u16string(1, u'a' + static_cast<char16_t>(i)) +
                                                    (c.imported && c.answers.empty() ? u"" : u".QSF");
                        const std::u16string typed = c.typed;
                        auto type = [typed](testkit::Ui& kit, HWND hook) { kit.SetText(hook, 1901, typed); };
                        ui.AnswerFileDialogs({{path, 0, type}, {std::nullopt, 0, {}}});
                        ui.AnswerMessageBoxes(c.answers);
                        const size_t before = ui.MessageBoxes().size();
                        const int entries = ListCount(dlg);
                        ui.ClickItem(dlg, 1911);
                        ui.Pump();
                        std::string got = c.what;
                        for (size_t b = before; b < ui.MessageBoxes().size(); ++b)
                            got += " [" + Narrow(ui.MessageBoxes()[b].text) + "]";
                        got += ListCount(dlg) == entries + 1 ? " imported"
                               : ListCount(dlg) == entries   ? " kept"
                                                             : " ?";
                        seen.push_back(got);
                        want.push_back(std::string(c.what) + (c.box.empty() ? "" : " [" + Narrow(c.box)) +
                                       (c.box.empty() ? "" : "]") + (c.imported ? " imported" : " kept"));
                    }
                }},
                IDCANCEL);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kEdit);
          }},
          IDCANCEL);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(UserValue(u"EasySetData0001"), stored) << "Cancel keeps the stores";
    EXPECT_TRUE(UserValue(u"EasySetData0002").empty()) << "the imports are not stored";
}

// The Edit dialog's rules on the user's two presets: the remaining count is what the user may still save
// (20 less the own presets; an administrator also 30 less the public ones), an empty name turns the list
// and OK off, a name taken in the same scope keeps its entry selected when another is picked, and deleting
// the last entry selects the new last one.
TEST_F(UserPresetRowTest, EditKeepsNamesUniqueCountsWhatIsLeftAndSelectsAfterADelete) {
    ScriptSave(u"First", false);
    ScriptSave(u"Second", false);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
              ui.ClickItem(page, kPortrait);
              ui.ClickItem(page, kSave);
          }},
          IDCANCEL);
    auto selectedName = [](HWND dlg) {
        const LRESULT at = SendDlgItemMessageW(dlg, 1907, LB_GETCURSEL, 0, 0);
        char16_t t[64] = {};
        if (at >= 0)
            SendDlgItemMessageW(dlg, 1907, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(t));
        return Narrow(t) + "/" + Narrow(TextOf(dlg, kName));
    };
    std::vector<std::string> seen;
    ui_->Script(168, {[&](testkit::Ui& ui, HWND dlg) {
                    seen.push_back(Narrow(TextOf(dlg, 1918)));
                    SelectNamed(ui, dlg, u"Second");
                    ui.SetText(dlg, kName, u"");
                    seen.push_back(std::string(IsWindowEnabled(GetDlgItem(dlg, 1907)) ? "list" : "no list") +
                                   (IsWindowEnabled(GetDlgItem(dlg, IDOK)) ? " ok" : " no ok"));
                    ui.SetText(dlg, kName, u"First");
                    ui.AnswerMessageBoxes({IDOK});
                    const size_t before = ui.MessageBoxes().size();
                    ui.Select(dlg, 1907, 0);
                    ui.Pump();
                    for (size_t b = before; b < ui.MessageBoxes().size(); ++b)
                        seen.push_back(Narrow(ui.MessageBoxes()[b].text));
                    seen.push_back(selectedName(dlg));
                    ui.SetText(dlg, kName, u"Second");
                    const int last = ListCount(dlg) - 1;
                    ui.Select(dlg, 1907, last);
                    ui.Pump();
                    seen.push_back(selectedName(dlg));
                    ui.AnswerMessageBoxes({IDYES});
                    ui.ClickItem(dlg, 1910);
                    ui.Pump();
                    seen.push_back(selectedName(dlg));
                    seen.push_back(Narrow(TextOf(dlg, 1918)));
                }},
                IDCANCEL);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kEdit);
          }},
          IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "18 more can be saved", "no list no ok",
                        "The name \"First\" is already in use. \nReplace the setting of this name?",
                        "Second/First", "Second/Second", "First/First", "19 more can be saved"}));
    // The printer's administrator may also save public presets: 30 less the default and the three shipped.
    Machine().Set("admin", "1");
    std::string admin;
    ui_->Script(168, {[&](testkit::Ui&, HWND dlg) { admin = Narrow(TextOf(dlg, 1918)); }}, IDCANCEL);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kEdit);
          }},
          IDCANCEL);
    EXPECT_EQ(admin, "44 more can be saved");
}

// Pictures a user meets (the goldens were looked at when they were made): the Basics page with a saved
// preset picked (its scope mark, icon and name in the row), the Save dialog as it opens and the Edit
// dialog on the presets, as it opens and with its summary shown, and its Open and Save dialogs of preset
// files.
TEST_F(UserPresetRowTest, PicturesOfTheRowAndItsDialogs) {
    std::vector<std::string> differ;
    auto expect = [&](const testkit::Picture& picture, const std::string& name) {
        std::string why;
        if (!testkit::Ui::MatchesGolden(picture, std::string(SHEET_GOLDEN_DIR) + "/" + name, &why))
            differ.push_back(name + ": " + why);
    };
    ui_->OnOpen([&](HWND dialog, int templateId) {
        if (templateId == kSaveTemplate || templateId == 168)
            expect(ui_->WindowPicture(dialog), "preset_dialog" + std::to_string(templateId) + ".png");
    });
    ui_->Script(kSaveTemplate, {[](testkit::Ui& ui, HWND dlg) { ui.TypeInto(dlg, kName, u"Handouts"); }},
                IDOK);
    ui_->Script(168, {[&](testkit::Ui& ui, HWND dlg) {
                    ui.ClickItem(dlg, 1914);
                    ui.Pump();
                    expect(ui.WindowPicture(dlg), "preset_dialog168_summary.png");
                    // The Open and Save dialogs of the preset files, pictured as the user is about to press
                    // OK.
                    CreateDirectoryW(u"C:\\Output", nullptr);
                    auto picture = [&](const char* name) {
                        return [&, name](testkit::Ui& kit, HWND hook) {
                            kit.SetText(hook, kName, u"From a file");
                            kit.Pump();
                            expect(kit.WindowPicture(GetParent(hook)), name);
                        };
                    };
                    ui.AnswerFileDialogs(
                        {{u"C:\\Output\\none", 0, picture("preset_import.png")}, {std::nullopt, 0, {}}});
                    ui.AnswerMessageBoxes({IDOK});
                    ui.ClickItem(dlg, 1911);
                    ui.AnswerFileDialogs(
                        {{std::u16string(u"C:\\Output\\handouts"), 0, [&](testkit::Ui& kit, HWND hook) {
                              kit.Pump();
                              expect(kit.WindowPicture(GetParent(hook)), "preset_export.png");
                          }}});
                    ui.ClickItem(dlg, 1912);
                }},
                IDCANCEL);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
              ui.ClickItem(page, kEdit);
              expect(ui.WindowPicture(sheet), "preset_row_basics.png");
          }},
          IDCANCEL);
    EXPECT_TRUE(differ.empty()) << differ.front();
}

// The stop icons of the Save and Edit dialogs read the row's presets: the Save dialog's scope icon the
// sheet's counts (a user may save only their own; an administrator is stopped at 30 public or 20 own
// presets), the Edit dialog's scope icon the entry selected in its list (a user's own preset, a public one
// the administrator may not make their own with 20 own presets, an own one they may not share with 30
// public presets).
TEST_F(PresetRowTest, TheDialogsStopIconsFollowTheRowsPresetsAndTheSelection) {
    ScriptSave(u"Own01", false);
    Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
              HWND page = BasicsPage(ui, sheet);
              ASSERT_NE(page, nullptr);
              ui.ClickItem(page, kLandscape);
              ui.ClickItem(page, kSave);
          }},
          IDCANCEL);
    std::u16string path;
    const std::vector<BYTE> own = UserValue(u"EasySetData0001", nullptr, &path);
    ASSERT_GE(own.size(), 792u);
    // A stop icon that no rule shows is disabled and has no size.
    auto shown = [](HWND dlg, int id) {
        HWND icon = GetDlgItem(dlg, id);
        RECT rc{};
        GetWindowRect(icon, &rc);
        return icon && IsWindowEnabled(icon) && rc.right > rc.left ? "shown" : "hidden";
    };
    const struct {
        const char* who;
        int publicValues, ownValues;
        std::string save;                                         // the Save dialog's icon
        std::vector<std::pair<std::u16string, std::string>> edit; // entry selected, the Edit dialog's icon
    } cases[] = {
        {"0", 3, 1, "shown", {{u"Own01", "shown"}, {u"2-up duplex", "hidden"}}},
        {"1", 3, 1, "hidden", {{u"Own01", "hidden"}, {u"2-up duplex", "hidden"}}},
        {"1", 29, 1, "shown", {{u"Own01", "shown"}, {u"Pub04", "hidden"}}},
        {"1", 28, 20, "shown", {{u"Pub04", "shown"}, {u"2-up duplex", "hidden"}, {u"Own02", "hidden"}}},
        {"1", 28, 19, "hidden", {{u"Pub04", "hidden"}, {u"Own02", "hidden"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + std::to_string(c.publicValues) + "/" +
                     std::to_string(c.ownValues));
        Machine().Set("admin", "1"); // the printer's data is written with the administrator's rights
        FillPresets(own, path, c.publicValues, c.ownValues);
        Machine().Set("admin", c.who);
        std::string save;
        std::vector<std::string> edit, want;
        for (const auto& [name, icon] : c.edit)
            want.push_back(Narrow(name) + " " + icon);
        ui_->Script(kSaveTemplate, {[&](testkit::Ui&, HWND dlg) { save = shown(dlg, 1995); }}, IDCANCEL);
        ui_->Script(168, {[&](testkit::Ui& ui, HWND dlg) {
                        for (const auto& [name, icon] : c.edit) {
                            SelectNamed(ui, dlg, name);
                            edit.push_back(Narrow(name) + " " + shown(dlg, 1927));
                        }
                    }},
                    IDCANCEL);
        Sheet(DefaultDevmode(), {[&](testkit::Ui& ui, HWND sheet) {
                  HWND page = BasicsPage(ui, sheet);
                  ASSERT_NE(page, nullptr);
                  ui.ClickItem(page, IsDlgButtonChecked(page, kLandscape) ? kPortrait : kLandscape);
                  ASSERT_TRUE(Enabled(page, kSave));
                  ui.ClickItem(page, kSave);
                  ui.ClickItem(page, kEdit);
              }},
              IDCANCEL);
        EXPECT_EQ(save, c.save);
        EXPECT_EQ(edit, want);
    }
}
