// The network exports of WDRX7T_D: access and model checks, device options and tray paper, consumables,
// and the overlay forms and colour profiles stored on the printer.
#include <windows.h>

#include <ddprocapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <ddwords.hpp>

#include "devicequery.hpp"

using namespace ddproc;

namespace {

// Answers the driver's questions about a network printer through flat C functions. The calls that
// take a host resolve it anew with EndpointOf, query the printer through ReadDevice, ReadMachine,
// CanConnect or Ask, and put the result in the caller's rows or in a newly allocated block. Such a
// block holds its header and all its items, and the caller hands it back to the matching free
// export. Only the consumables table of GET_MrkSupItemList is kept between calls.
bool LessNoCase(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
}

// The pairs the UI library passes through: 887/0 when a sheet or the printer event reads the device, 39/1 at
// print time (the job waits, so the shorter bound).
bool WaitOfPair(DWORD dwWhat, DWORD dwHow, DWORD* pms) {
    if (dwWhat == 887 && dwHow == 0)
        *pms = kWaitMs;
    else if (dwWhat == 39 && dwHow == 1)
        *pms = kShortWaitMs;
    else
        return false;
    return true;
}

// Two results are kept apart: the return value says whether the printer was reached, *pbAnswered
// whether it gave a usable answer. A printer that connects but stays silent gives TRUE with 0.
// Missing arguments give FALSE with *pbAnswered untouched.
BOOL InfoRequest(DWORD msWait, LPCSTR pszHost, INT* pbAnswered, DWORD nOptions, PDEVOPTREQOPTION pOptions,
                 DWORD nTrays, PDEVOPTREQTRAY pTrays) {
    if (!pszHost || !pszHost[0] || !pbAnswered)
        return FALSE;
    *pbAnswered = 0;
    Reply r = ReadDevice(EndpointOf(pszHost), msWait, nOptions, pOptions, nTrays, pTrays);
    if (r == Reply::Unreachable)
        return FALSE;
    *pbAnswered = r == Reply::Answered ? 1 : 0;
    return TRUE;
}

// The file names of a folder of the printer's disk, sorted; false when the printer did not answer.
bool ListFolder(LPCSTR pszHost, const char* folder, std::vector<std::string>* names) {
    std::vector<Answer> answers;
    std::string command =
        std::string("@PJL FSDIRLIST NAME=\"") + folder + "\" ENTRY=1 COUNT=" + std::to_string(kMaxLines - 8);
    if (Ask(EndpointOf(pszHost), {command}, kWaitMs, &answers) != Reply::Answered)
        return false;
    std::vector<DirEntry> entries;
    // An unreadable list counts as no answer, so a true result without names means that the list
    // held no files.
    if (!ParseDirList(answers[0], &entries))
        return false;
    for (const auto& e : entries)
        if (!e.directory)
            names->push_back(e.name);
    std::sort(names->begin(), names->end(), LessNoCase);
    return true;
}

} // namespace

// Only a connection is tried, so TRUE does not say that the printer understands PJL.
extern "C" __declspec(dllexport) BOOL WINAPI MIB_IsAccessOK(LPCSTR pszHost) {
    if (!pszHost || !pszHost[0])
        return FALSE;
    return CanConnect(EndpointOf(pszHost));
}

// FALSE covers both a printer that did not answer and one of another model, since ReadMachine
// gives an empty key for either.
extern "C" __declspec(dllexport) BOOL WINAPI MIB_IsModelOK(LPCSTR pszHost) {
    if (!pszHost || !pszHost[0])
        return FALSE;
    return !ReadMachine(EndpointOf(pszHost)).empty();
}

// Folds the two results of InfoRequest into one: TRUE needs a printer that was both reached and
// answered. No trays are asked for.
extern "C" __declspec(dllexport) BOOL WINAPI
    MIB_OptionRequest(LPCSTR pszHost, DWORD nRows, PDEVOPTREQOPTION pRows) {
    INT bAnswered = 0;
    return InfoRequest(kWaitMs, pszHost, &bAnswered, nRows, pRows, 0, nullptr) && bAnswered;
}

extern "C" __declspec(dllexport) BOOL WINAPI DDProc_IsEnableBdcLib(void) {
    // The dialogue needs nothing but the sockets of the system, which are always there.
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI
    DDProc_GetPrinterInfo_MIB(LPCSTR pszHost, INT* pbAnswered, DWORD nOptions, PDEVOPTREQOPTION pOptions,
                              DWORD nTrays, PDEVOPTREQTRAY pTrays) {
    return InfoRequest(kWaitMs, pszHost, pbAnswered, nOptions, pOptions, nTrays, pTrays);
}

extern "C" __declspec(dllexport) BOOL WINAPI
    DDProc_GetPrinterInfo_MIB2(DWORD dwWhat, DWORD dwHow, LPCSTR pszHost, INT* pbAnswered, DWORD nOptions,
                               PDEVOPTREQOPTION pOptions, DWORD nTrays, PDEVOPTREQTRAY pTrays) {
    DWORD ms = 0;
    // An unknown pair is refused before the printer is contacted, with *pbAnswered left as it was.
    if (!WaitOfPair(dwWhat, dwHow, &ms))
        return FALSE;
    return InfoRequest(ms, pszHost, pbAnswered, nOptions, pOptions, nTrays, pTrays);
}

extern "C" __declspec(dllexport) const MRKSUPITEM* WINAPI GET_MrkSupItemList(void) {
    // The extra row holds the end mark, type -1, even when all CONSUMITEM_ROWS rows are in use.
    // The table is static, so the caller must not free it.
    static MRKSUPITEM s_items[CONSUMITEM_ROWS + 1] = {};
    // The initializer of a local static runs once, also when threads call together; later calls
    // return the finished table.
    static bool s_built = [] {
        const auto& rows = ConsumableRows();
        size_t n = std::min<size_t>(rows.size(), CONSUMITEM_ROWS);
        for (size_t i = 0; i < n; ++i) {
            PutField(s_items[i].szItemName, sizeof(s_items[i].szItemName), rows[i].key);
            s_items[i].nItemType = rows[i].type;
            s_items[i].bIndent = rows[i].indent;
        }
        s_items[n].nItemType = -1;
        return true;
    }();
    (void)s_built;
    return s_items;
}

extern "C" __declspec(dllexport) BOOL WINAPI
    MIB_MrkSupRequest(LPCSTR pszHost, DWORD nRows, PCONSUMITEM pRows) {
    if (!pszHost || !pszHost[0] || !pRows)
        return FALSE;
    std::vector<Answer> answers;
    if (Ask(EndpointOf(pszHost), {"@PJL INFO ORVSUPPLIES"}, kWaitMs, &answers) != Reply::Answered)
        return FALSE;
    std::vector<SupplyInfo> supplies = ParseSupplies(answers[0]);
    const auto& rows = ConsumableRows();
    // The caller names the consumable of each row in szItemName, and only the state fields are
    // written. Rows past CONSUMITEM_ROWS stay as they were.
    for (DWORD i = 0; i < std::min<DWORD>(nRows, CONSUMITEM_ROWS); ++i) {
        CONSUMITEM& item = pRows[i];
        std::string name = FieldText(item.szItemName, sizeof(item.szItemName));
        ConsumableState st;
        // ConsumableOf counts rows from 1, so a match at r = 0 asks for row 1. A name that matches
        // no key keeps the default state.
        for (size_t r = 0; r < rows.size(); ++r)
            if (name == rows[r].key)
                st = ConsumableOf(static_cast<int>(r + 1), supplies);
        item.nKind = st.kind;
        item.nConsumValue = st.value;
        item.crBar = st.color;
    }
    return TRUE;
}

extern "C" __declspec(dllexport) PMIBOVERLAYINFO WINAPI MIB_OverlayRequest(LPCSTR pszHost, DWORD dwWhich) {
    if (!pszHost || !pszHost[0] || dwWhich != 1)
        return nullptr;
    std::vector<std::string> names;
    if (!ListFolder(pszHost, "0:\\OVERLAY", &names))
        return nullptr;
    // Header and items share one block: three names take the header plus three items, and pItems
    // points just behind the header. No names still give a block, with nCount 0, while null means
    // failure.
    const size_t cb = sizeof(MIBOVERLAYINFO) + names.size() * sizeof(MIBOVERLAYITEM);
    auto* info = static_cast<PMIBOVERLAYINFO>(LocalAlloc(LPTR, cb));
    if (!info)
        return nullptr;
    info->nCount = static_cast<DWORD>(names.size());
    info->pItems = reinterpret_cast<PMIBOVERLAYITEM>(info + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        MIBOVERLAYITEM& item = info->pItems[i];
        PutField(item.szOverlayName, sizeof(item.szOverlayName), StoredNameOf(names[i]));
        PutField(item.szFileName, sizeof(item.szFileName), names[i]);
        PutField(item.szLocation, sizeof(item.szLocation), kOverlayLocation);
    }
    return info;
}

// Frees the items too, as they lie in the same block; null is accepted.
extern "C" __declspec(dllexport) void WINAPI MIB_FreeOverlayInfo(PMIBOVERLAYINFO pInfo) {
    if (pInfo)
        LocalFree(pInfo);
}

extern "C" __declspec(dllexport) PPROFILEINFO WINAPI MIB_ProfileRequest(LPCSTR pszHost) {
    if (!pszHost || !pszHost[0])
        return nullptr;
    std::vector<Answer> answers;
    if (Ask(EndpointOf(pszHost), {"@PJL INFO ORVPROFILES"}, kWaitMs, &answers) != Reply::Answered)
        return nullptr;
    std::vector<ProfileInfo> rgb, cmyk;
    for (auto& p : ParseProfiles(answers[0])) {
        // A profile of neither kind is left out of the result.
        unsigned kind = ProfileKindOf(p);
        if (kind == PROFILEINFO_KIND_RGB)
            rgb.push_back(p);
        else if (kind == PROFILEINFO_KIND_CMYK)
            cmyk.push_back(p);
    }
    auto byFile = [](const ProfileInfo& a, const ProfileInfo& b) { return LessNoCase(a.file, b.file); };
    std::sort(rgb.begin(), rgb.end(), byFile);
    std::sort(cmyk.begin(), cmyk.end(), byFile);
    // CMYK profiles are listed twice, as pSim and as pDest. With 3 RGB and 2 CMYK profiles there
    // are 7 items: pRgb starts at 0, pSim at 3 and pDest at 5.
    const size_t n = rgb.size() + 2 * cmyk.size();
    auto* info =
        static_cast<PPROFILEINFO>(LocalAlloc(LPTR, sizeof(PROFILEINFO) + n * sizeof(PROFILEINFOITEM)));
    if (!info)
        return nullptr;
    auto* items = reinterpret_cast<PPROFILEINFOITEM>(info + 1);
    auto fill = [](PROFILEINFOITEM& item, const ProfileInfo& p, DWORD kind) {
        PutField(item.szProfileName, sizeof(item.szProfileName), StoredNameOf(p.file));
        PutField(item.szFileName, sizeof(item.szFileName), p.file);
        PutField(item.szLocation, sizeof(item.szLocation), kProfileLocation);
        item.dwKind = kind;
    };
    info->nRgbCount = static_cast<DWORD>(rgb.size());
    info->pRgb = items;
    info->nSimCount = static_cast<DWORD>(cmyk.size());
    info->pSim = items + rgb.size();
    info->nDestCount = static_cast<DWORD>(cmyk.size());
    info->pDest = items + rgb.size() + cmyk.size();
    for (size_t i = 0; i < rgb.size(); ++i)
        fill(info->pRgb[i], rgb[i], PROFILEINFO_KIND_RGB);
    // Both lists are filled from the same sorted vector, so an index means the same profile in
    // pSim and pDest.
    for (size_t i = 0; i < cmyk.size(); ++i) {
        fill(info->pSim[i], cmyk[i], PROFILEINFO_KIND_CMYK);
        fill(info->pDest[i], cmyk[i], PROFILEINFO_KIND_CMYK);
    }
    return info;
}

// One call releases all three lists, so none of their pointers may be used afterwards.
extern "C" __declspec(dllexport) void WINAPI MIB_FreeProfileInfo(PPROFILEINFO pInfo) {
    if (pInfo)
        LocalFree(pInfo);
}
