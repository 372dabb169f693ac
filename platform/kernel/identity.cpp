// Identity, version and locale of the emulated machine; MulDiv; debug output; created processes.
#include <winplat/hooks.hpp>
#include <winplat/machine.hpp>
#include <winplat/modules.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <mutex>

using winplat::CurrentIdentity;

namespace {

// Answers Windows queries about the emulated machine from the current identity, with a small
// locale table filling in what the identity does not hold. Version queries take one of two paths:
// the program's own image gets a version block built in memory by Node, while other files have
// theirs read from the host; VerQueryValueW then walks either kind by the same layout. Debug text
// and process launches are recorded in lists that the winplat functions hand out and clear. Each
// list has its own mutex, and the process hook shares the one of the process list.
struct LocaleData {
    LCID lcid;
    const char16_t* iso639;
    const char16_t* iso3166;
    const char16_t* name;
    const char16_t* englishLanguage;
    const char16_t* englishCountry;
    const char16_t* language;
    const char16_t* country;
    int countryCode;
    // 0 means metric, 1 means US units, as LOCALE_IMEASURE reports it.
    int measure;
    int ansiCodePage;
    int oemCodePage;
    // Both date fields are Windows date pictures, in which text between single quotes is literal.
    const char16_t* shortDate;
    const char16_t* longDate;
    // 0 is month-day-year, 1 day-month-year, 2 year-month-day; it has to agree with the order in
    // shortDate.
    int dateOrder;
};

// The order matters in one place: LocaleFor falls back to index 1, so the en-US row has to stay
// second.
const LocaleData kLocales[] = {
    {0x0411, u"ja", u"JP", u"ja-JP", u"Japanese", u"Japan", u"\u65E5\u672C\u8A9E", u"\u65E5\u672C", 81, 0,
     932, 932, u"yyyy/MM/dd", u"yyyy'\u5E74'M'\u6708'd'\u65E5'", 2},
    {0x0409, u"en", u"US", u"en-US", u"English", u"United States", u"English (United States)",
     u"United States", 1, 1, 1252, 437, u"M/d/yyyy", u"dddd, MMMM d, yyyy", 0},
    {0x0809, u"en", u"GB", u"en-GB", u"English", u"United Kingdom", u"English (United Kingdom)",
     u"United Kingdom", 44, 0, 1252, 850, u"dd/MM/yyyy", u"dd MMMM yyyy", 1},
    {0x0407, u"de", u"DE", u"de-DE", u"German", u"Germany", u"Deutsch (Deutschland)", u"Deutschland", 49, 0,
     1252, 850, u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", 1},
    {0x040C, u"fr", u"FR", u"fr-FR", u"French", u"France", u"Fran\u00E7ais (France)", u"France", 33, 0, 1252,
     850, u"dd/MM/yyyy", u"dddd d MMMM yyyy", 1},
};

// Compares only the low 16 bits, the language id, so a sort order in the upper bits is ignored:
// 0x00010407 still finds the German row.
const LocaleData& LocaleFor(LCID lcid) {
    for (const auto& l : kLocales)
        if ((l.lcid & 0xFFFF) == (lcid & 0xFFFF))
            return l;
    // An unknown locale gets the en-US row instead of an error, so callers need no null check.
    return kLocales[1];
}

// Turns the default-locale constants and 0 into the machine's own locale. Testing the language
// part as well catches a default that carries sort bits: 0x00010400 differs from
// LOCALE_USER_DEFAULT, but its low word is LANG_USER_DEFAULT.
LCID Resolve(LCID lcid) {
    LANGID lang = LANGIDFROMLCID(lcid);
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lang == LANG_USER_DEFAULT ||
        lang == LANG_SYSTEM_DEFAULT || lcid == 0)
        return CurrentIdentity().lcid;
    return lcid;
}

// Guards g_debugLines and is also held while debug.log is written, so the list and the file keep
// the same order within a run.
std::mutex g_debugMutex;
std::vector<std::u16string> g_debugLines;

// Guards both g_processHook and g_processes. The hook itself is called without it.
std::mutex g_processMutex;
winplat::CreateProcessHook g_processHook;
std::vector<std::u16string> g_processes;

// Writes one node of a version block: header, key, value, then children, each aligned to 32 bits.
void PutWord(std::vector<BYTE>& b, WORD w) {
    // Low byte first, the order ReadWord expects: 0x04B0 is stored as B0 04.
    b.push_back(static_cast<BYTE>(w));
    b.push_back(static_cast<BYTE>(w >> 8));
}
// Pads relative to the start of the vector, not of the node. That works because the block starts
// at offset 0 and its nodes are appended to one vector; VerQueryValueW rounds its offsets from the
// block's start in the same way.
void Align(std::vector<BYTE>& b) {
    while (b.size() % 4)
        b.push_back(0);
}
void Node(std::vector<BYTE>& b, const std::u16string& key, const void* value, WORD valueLength, WORD type,
          const std::function<void(std::vector<BYTE>&)>& children) {
    // Kept as an index, not a pointer, because the appends below may reallocate the vector. The
    // length word stays 0 until the children are written.
    size_t start = b.size();
    PutWord(b, 0);
    PutWord(b, valueLength);
    PutWord(b, type);
    for (char16_t c : key)
        PutWord(b, c);
    PutWord(b, 0);
    Align(b);
    // Type 1 marks text, whose valueLength counts UTF-16 units, so 11 units take 22 bytes. For
    // type 0 it already counts bytes.
    size_t bytes = type == 1 ? valueLength * 2u : valueLength;
    const BYTE* v = static_cast<const BYTE*>(value);
    b.insert(b.end(), v, v + bytes);
    Align(b);
    if (children)
        children(b);
    // Measured last, so it covers the children and the padding. The Translation node has 6 header
    // bytes, 22 for the key and 2 for its terminator, padded from 30 to 32, then 4 for the value:
    // 36. The field is 16 bits wide, so a node has to stay below 64 KB.
    WORD length = static_cast<WORD>(b.size() - start);
    b[start] = static_cast<BYTE>(length);
    b[start + 1] = static_cast<BYTE>(length >> 8);
}

// Builds the block for the emulated program from its identity: a root node holding the binary
// VS_FIXEDFILEINFO, with the string table and the translation list as children. The lambdas run
// inside Node, which is how a parent's length comes to include its children.
std::vector<BYTE> ImageVersionBlock() {
    const auto& id = CurrentIdentity();
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileVersionMS = fixed.dwProductVersionMS = id.imageVersionMS;
    fixed.dwFileVersionLS = fixed.dwProductVersionLS = id.imageVersionLS;
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_APP;
    wchar_t dummy = 0;
    (void)dummy;
    char version[64];
    // Each DWORD holds two version parts, the first in its high word: 0x00060001 and 0x1DB10000
    // print as 6.1.7601.0.
    std::snprintf(version, sizeof version, "%u.%u.%u.%u", id.imageVersionMS >> 16, id.imageVersionMS & 0xFFFF,
                  id.imageVersionLS >> 16, id.imageVersionLS & 0xFFFF);
    // The terminator is appended to the string itself, so that size() counts it in the value
    // length and Node copies it into the block.
    std::u16string ver = winplat::Utf8ToUtf16(version) + u'\0';
    // If the path has no backslash, find_last_of returns npos and adding 1 wraps to 0, so the
    // whole path is used.
    std::u16string image = id.imagePath.substr(id.imagePath.find_last_of(u'\\') + 1) + u'\0';
    std::vector<BYTE> b;
    Node(b, u"VS_VERSION_INFO", &fixed, sizeof fixed, 0, [&](std::vector<BYTE>& c) {
        Node(c, u"StringFileInfo", nullptr, 0, 1, [&](std::vector<BYTE>& s) {
            Node(s, u"040904B0", nullptr, 0, 1, [&](std::vector<BYTE>& t) {
                Node(t, u"FileVersion", ver.data(), static_cast<WORD>(ver.size()), 1, nullptr);
                Node(t, u"ProductVersion", ver.data(), static_cast<WORD>(ver.size()), 1, nullptr);
                Node(t, u"OriginalFilename", image.data(), static_cast<WORD>(image.size()), 1, nullptr);
            });
        });
        Node(c, u"VarFileInfo", nullptr, 0, 1, [&](std::vector<BYTE>& v) {
            // On a little-endian host this is the language 0x0409 followed by the code page
            // 0x04B0. The pair has to match the string table key 040904B0, because programs build
            // the key for their string queries from it.
            DWORD translation = 0x04B00409;
            Node(v, u"Translation", &translation, sizeof translation, 0, nullptr);
        });
    });
    return b;
}

// Fills block with the version data for a file, or returns false with the last error set, which
// the callers pass on unchanged. The emulated image is tested first because its data comes from
// the identity, whether or not a host file exists for it.
bool VersionBlockFor(LPCWSTR file, std::vector<BYTE>& block) {
    if (!file || !*file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::u16string full = winplat::FullWindowsPath(file);
    const auto& image = CurrentIdentity().imagePath;
    // Both sides go through FullWindowsPath, so a relative name, forward slashes or another letter
    // case still match the image.
    if (winplat::EqualsNoCase(full, winplat::FullWindowsPath(image))) {
        block = ImageVersionBlock();
        return true;
    }
    auto host = winplat::HostPath(full);
    // Opening the file first tells a missing file apart from one that exists but has no version
    // resource, which gets its own error below.
    if (!host || !std::ifstream(*host).good()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!winplat::ReadVersionResource(*host, block)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    return true;
}

// Puts the value together from single bytes, so p needs no alignment.
WORD ReadWord(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

} // namespace

namespace winplat {

// Returns a copy made under the lock, so the caller can go through it while other threads keep
// adding lines.
std::vector<std::u16string> DebugOutput() {
    std::lock_guard lock(g_debugMutex);
    return g_debugLines;
}

void ClearDebugOutput() {
    std::lock_guard lock(g_debugMutex);
    g_debugLines.clear();
}

// An empty hook makes CreateProcessW report success again. A call already under way keeps the hook
// it copied.
void SetCreateProcessHook(CreateProcessHook hook) {
    std::lock_guard lock(g_processMutex);
    g_processHook = std::move(hook);
}

// Holds launches that the hook refused too, because CreateProcessW records before it asks the
// hook.
std::vector<std::u16string> RecordedProcesses() {
    std::lock_guard lock(g_processMutex);
    return g_processes;
}

void ClearRecordedProcesses() {
    std::lock_guard lock(g_processMutex);
    g_processes.clear();
}

} // namespace winplat

extern "C" {

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
    // The caller's size field says which structure it passed. Any other size is refused before a
    // field is written.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const auto& id = CurrentIdentity();
    info->dwMajorVersion = id.majorVersion;
    info->dwMinorVersion = id.minorVersion;
    info->dwBuildNumber = id.buildNumber;
    info->dwPlatformId = id.platformId;
    winplat::CopyOut(id.csdVersion, info->szCSDVersion, 128);
    // Only the larger structure has these fields; writing them into the smaller one would run past
    // its end.
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wServicePackMajor = ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0x0100; // single user
        ex->wProductType = 1;    // workstation
        ex->wReserved = 0;
    }
    return TRUE;
}

// Accepts only the basic structure; unlike the wide version, it refuses the extended size.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const auto& id = CurrentIdentity();
    info->dwMajorVersion = id.majorVersion;
    info->dwMinorVersion = id.minorVersion;
    info->dwBuildNumber = id.buildNumber;
    info->dwPlatformId = id.platformId;
    std::string csd = winplat::Utf16ToUtf8(id.csdVersion); // service-pack texts are ASCII
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", csd.c_str());
    return TRUE;
}

DWORD WINAPI GetVersion(void) {
    const auto& id = CurrentIdentity();
    // Major version in the low byte, minor in the next, and on NT the build from bit 16 up; bit 31
    // marks a platform other than NT. So 6.1.7601 on NT gives 0x1DB10106.
    DWORD v = (id.majorVersion & 0xFF) | ((id.minorVersion & 0xFF) << 8);
    if (id.platformId == VER_PLATFORM_WIN32_NT)
        v |= (id.buildNumber & 0x7FFF) << 16;
    else
        v |= 0x80000000u;
    return v;
}

// The count includes the terminator on success as well as on a short buffer: the name "User"
// reports 5 both times. GetComputerNameW below counts differently.
BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto& name = CurrentIdentity().userName;
    DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    winplat::CopyOut(name, lpBuffer, needed);
    *pcbBuffer = needed;
    return TRUE;
}

BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Windows limits this name to MAX_COMPUTERNAME_LENGTH characters, so a longer configured name
    // is cut.
    std::u16string name = CurrentIdentity().computerName.substr(0, MAX_COMPUTERNAME_LENGTH);
    for (auto& c : name)
        c = winplat::FoldCase(c);
    // On a short buffer the reported size includes the terminator, on success it does not: a name
    // of 4 characters reports 5 here and 4 at the end.
    if (!lpBuffer || *nSize < name.size() + 1) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    winplat::CopyOut(name, lpBuffer, name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

// User, system and thread locale are one setting on this machine, so these functions cannot
// disagree with one another.
LCID WINAPI GetUserDefaultLCID(void) {
    return CurrentIdentity().lcid;
}
LCID WINAPI GetSystemDefaultLCID(void) {
    return CurrentIdentity().lcid;
}
LCID WINAPI GetThreadLocale(void) {
    return CurrentIdentity().lcid;
}
LANGID WINAPI GetUserDefaultLangID(void) {
    return LANGIDFROMLCID(CurrentIdentity().lcid);
}
LANGID WINAPI GetSystemDefaultLangID(void) {
    return LANGIDFROMLCID(CurrentIdentity().lcid);
}
// The UI language is a setting of its own and may differ from the locale's language.
LANGID WINAPI GetUserDefaultUILanguage(void) {
    return CurrentIdentity().uiLanguage;
}
LANGID WINAPI GetSystemDefaultUILanguage(void) {
    return CurrentIdentity().uiLanguage;
}

GEOID WINAPI GetUserGeoID(GEOTYPE GeoClass) {
    if (GeoClass != GEOCLASS_NATION)
        return GEOID_NOT_AVAILABLE;
    return CurrentIdentity().geoId;
}

// Works in two stages: the switch fills value, text or both for the requested type, and the code
// after it writes the result as a number or a string. A cchData of 0 only asks for the size
// needed. Sizes count characters, including the terminator for strings; 0 means failure with the
// last error set.
int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
    if (cchData < 0 || (cchData > 0 && !lpLCData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LCID lcid = Resolve(Locale);
    // The identity's own settings replace the table's only when the machine's own locale is asked
    // for and the caller did not pass LOCALE_NOUSEROVERRIDE.
    bool userLocale = lcid == CurrentIdentity().lcid && !(LCType & LOCALE_NOUSEROVERRIDE);
    const LocaleData& l = LocaleFor(lcid);
    bool number = LCType & LOCALE_RETURN_NUMBER;
    // The flags have to be removed, or no case label below would match.
    LCTYPE type = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER);
    auto numeric = [&](int v) -> std::optional<int> { return v; };
    std::optional<int> value;
    std::u16string text;
    switch (type) {
    case LOCALE_ILANGUAGE: {
        // Sets both text and value, because the string form is four hexadecimal digits ("0411")
        // and not the decimal text that would otherwise be made from value. It uses the requested
        // locale, even when the table fell back to en-US.
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(lcid & 0xFFFF));
        text = winplat::Utf8ToUtf16(buf);
        value = static_cast<int>(lcid & 0xFFFF);
        break;
    }
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
        value = numeric(userLocale ? CurrentIdentity().country : l.countryCode);
        break;
    case LOCALE_IMEASURE:
        value = numeric(userLocale ? CurrentIdentity().measure : l.measure);
        break;
    case LOCALE_IDEFAULTANSICODEPAGE:
        value = numeric(userLocale ? static_cast<int>(CurrentIdentity().acp) : l.ansiCodePage);
        break;
    case LOCALE_IDEFAULTCODEPAGE:
        value = numeric(userLocale ? static_cast<int>(CurrentIdentity().oemcp) : l.oemCodePage);
        break;
    case LOCALE_IDATE:
        value = numeric(l.dateOrder);
        break;
    case LOCALE_SISO639LANGNAME:
        text = l.iso639;
        break;
    case LOCALE_SISO3166CTRYNAME:
        text = l.iso3166;
        break;
    case LOCALE_SNAME:
        text = l.name;
        break;
    case LOCALE_SENGLANGUAGE:
        text = l.englishLanguage;
        break;
    case LOCALE_SENGCOUNTRY:
        text = l.englishCountry;
        break;
    case LOCALE_SLANGUAGE:
    case LOCALE_SNATIVELANGNAME:
        text = l.language;
        break;
    case LOCALE_SCOUNTRY:
    case LOCALE_SNATIVECTRYNAME:
        text = l.country;
        break;
    case LOCALE_SABBREVLANGNAME:
        text = l.lcid == 0x0411 ? u"JPN" : l.lcid == 0x0409 ? u"ENU" : l.lcid == 0x0809 ? u"ENG" : u"DEU";
        break;
    case LOCALE_SABBREVCTRYNAME:
        text = l.lcid == 0x0411 ? u"JPN" : l.lcid == 0x0409 ? u"USA" : l.lcid == 0x0809 ? u"GBR" : u"DEU";
        break;
    case LOCALE_IDEFAULTLANGUAGE: {
        char buf[8];
        // Unlike LOCALE_ILANGUAGE, this reports the id of the table row found, so an unknown
        // locale yields 0409.
        std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(l.lcid));
        text = winplat::Utf8ToUtf16(buf);
        value = static_cast<int>(l.lcid);
        break;
    }
    case LOCALE_SDECIMAL:
        text = l.lcid == 0x0407 || l.lcid == 0x040C ? u"," : u".";
        break;
    case LOCALE_STHOUSAND:
        text = l.lcid == 0x0407 ? u"." : l.lcid == 0x040C ? u"\u00A0" : u",";
        break;
    case LOCALE_SLIST:
        text = l.lcid == 0x0407 || l.lcid == 0x040C ? u";" : u",";
        break;
    case LOCALE_SDATE:
        text = l.lcid == 0x0407 ? u"." : u"/";
        break;
    case LOCALE_STIME:
        text = u":";
        break;
    case LOCALE_SSHORTDATE:
        text = l.shortDate;
        break;
    case LOCALE_SLONGDATE:
        text = l.longDate;
        break;
    default:
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (number) {
        // Types that set only text have no numeric form, so asking for a number fails.
        if (!value) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        // A DWORD takes the room of two 16-bit characters, which is why the size is 2 and not 4.
        if (cchData == 0)
            return 2;
        if (cchData < 2) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        DWORD v = static_cast<DWORD>(*value);
        // Copied bytewise because a character buffer need not be aligned for a DWORD.
        std::memcpy(lpLCData, &v, sizeof v);
        return 2;
    }
    // Purely numeric types get their decimal text here: country code 81 becomes "81", and the
    // needed size is 3.
    if (text.empty() && value)
        text = winplat::Utf8ToUtf16(std::to_string(*value));
    int needed = static_cast<int>(text.size() + 1);
    if (cchData == 0)
        return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    winplat::CopyOut(text, lpLCData, static_cast<size_t>(cchData));
    return needed;
}

// Computes nNumber * nNumerator / nDenominator, rounding halves away from zero. The 64-bit product
// of two ints cannot overflow. -1 stands for a zero divisor or a result outside int, so a caller
// cannot tell it from a true result of -1.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
    int64_t q = product / nDenominator;
    int64_t r = product % nDenominator;
    int64_t absR = r < 0 ? -r : r;
    // Widened before negating, since the negative of the smallest int does not fit in an int.
    int64_t absD = nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator;
    // Integer division cuts toward zero, so a remainder of at least half the divisor moves q one
    // step outward: 7/2 gives 3 remainder 1, then 4. The direction comes from the operands' signs
    // because q may be 0: -1/2 has q 0 and must become -1.
    if (2 * absR >= absD)
        q += ((product < 0) != (nDenominator < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int>(q);
}

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
    std::u16string text(winplat::View(lpOutputString));
    std::lock_guard lock(g_debugMutex);
    g_debugLines.push_back(text);
    // The file is opened for each call and appended to, without an added line break. RootDir takes
    // the mutex of the machine state while g_debugMutex is held, so code holding that mutex must
    // not write debug text.
    std::ofstream log(winplat::RootDir() + "/debug.log", std::ios::app | std::ios::binary);
    log << winplat::Utf16ToUtf8(text);
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (!lpOutputString)
        return;
    // With the length given as -1, n includes the terminator. If the conversion fails, a single
    // null character is left and an empty line is recorded.
    int n = MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, nullptr, 0);
    std::u16string text(n > 0 ? static_cast<size_t>(n) : 1, u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, text.data(), n);
    OutputDebugStringW(text.c_str());
}

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    if ((!lpApplicationName && !lpCommandLine) || !lpStartupInfo || !lpProcessInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string app(winplat::View(lpApplicationName)), cmd(winplat::View(lpCommandLine));
    winplat::CreateProcessHook hook;
    {
        std::lock_guard lock(g_processMutex);
        g_processes.push_back(app.empty() ? cmd : app + u" " + cmd);
        // The hook is copied so that it can run after the lock is released; it may then call
        // RecordedProcesses or SetCreateProcessHook without locking g_processMutex twice.
        hook = g_processHook;
    }
    DWORD error = hook ? hook(app, cmd) : 0;
    // The hook returns a Windows error code; 0, or having no hook, means success.
    if (error) {
        SetLastError(error);
        return FALSE;
    }
    std::memset(lpProcessInformation, 0, sizeof *lpProcessInformation);
    // Manual-reset events created signalled, so a wait on the process or thread returns at once,
    // as if it had already ended. The caller has to close both.
    lpProcessInformation->hProcess = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    lpProcessInformation->hThread = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    static DWORD nextId = 4000;
    lpProcessInformation->dwProcessId = nextId++;
    lpProcessInformation->dwThreadId = nextId++;
    return TRUE;
}

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    std::vector<BYTE> block;
    // The whole block is built or read just to learn its size. 0 means failure, with the last
    // error set by VersionBlockFor.
    if (!VersionBlockFor(lptstrFilename, block))
        return 0;
    return static_cast<DWORD>(block.size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    std::vector<BYTE> block;
    if (!lpData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!VersionBlockFor(lptstrFilename, block))
        return FALSE;
    // A short buffer still receives the part that fits, and the call then reports failure.
    std::memcpy(lpData, block.data(), std::min<size_t>(dwLen, block.size()));
    if (dwLen < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

// Follows a path such as \StringFileInfo\040904B0\FileVersion through the nested nodes, one name
// at a time. The result points into the caller's block, so it lives as long as that block and is
// not freed separately. An empty path or "\" yields the root's value, the fixed file info.
BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* base = static_cast<const BYTE*>(pBlock);
    size_t node = 0;
    size_t end = ReadWord(base);
    std::u16string path(winplat::View(lpSubBlock));
    size_t pos = 0;
    // Reads one node at offset at: three words for length, value length and type, then the key,
    // the value and the children. For the root of a block made here the key ends at 38, the value
    // starts at 40 and is 52 bytes long, so the first child is at 92.
    auto parse = [&](size_t at, std::u16string& key, size_t& valueOff, size_t& valueBytes, size_t& childOff,
                     size_t& nodeEnd, WORD& valueLength, WORD& type) {
        nodeEnd = at + ReadWord(base + at);
        valueLength = ReadWord(base + at + 2);
        type = ReadWord(base + at + 4);
        size_t p = at + 6;
        key.clear();
        while (p + 1 < nodeEnd && ReadWord(base + p) != 0) {
            key += static_cast<char16_t>(ReadWord(base + p));
            p += 2;
        }
        p += 2;
        valueOff = (p + 3) & ~size_t(3);
        valueBytes = type == 1 ? valueLength * 2u : valueLength;
        childOff = (valueOff + valueBytes + 3) & ~size_t(3);
    };
    std::u16string key;
    size_t valueOff, valueBytes, childOff, nodeEnd;
    WORD valueLength, type;
    parse(node, key, valueOff, valueBytes, childOff, nodeEnd, valueLength, type);
    (void)end;
    while (pos < path.size()) {
        // Leading and repeated separators are skipped, so they do not count as empty names.
        while (pos < path.size() && path[pos] == u'\\')
            ++pos;
        if (pos >= path.size())
            break;
        size_t next = path.find(u'\\', pos);
        std::u16string want =
            path.substr(pos, next == std::u16string::npos ? std::u16string::npos : next - pos);
        pos = next == std::u16string::npos ? path.size() : next;
        bool found = false;
        size_t child = childOff;
        // A child needs at least its 6 header bytes inside the parent.
        while (child + 6 <= nodeEnd) {
            std::u16string ckey;
            size_t cvo, cvb, cco, cend;
            WORD cvl, ctype;
            parse(child, ckey, cvo, cvb, cco, cend, cvl, ctype);
            // A node of length 0 would never move the search forward, so the walk stops there.
            if (cend <= child)
                break;
            if (winplat::EqualsNoCase(ckey, want)) {
                // The match becomes the current node, so the next name is looked up among its
                // children only.
                key = ckey;
                valueOff = cvo;
                valueBytes = cvb;
                childOff = cco;
                nodeEnd = cend;
                valueLength = cvl;
                type = ctype;
                found = true;
                break;
            }
            // Siblings start on 32-bit boundaries, so the end is rounded up before the next one is
            // read.
            child = (cend + 3) & ~size_t(3);
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
    }
    *lplpBuffer = const_cast<BYTE*>(base + valueOff);
    // Counts characters with the terminator for text, bytes for binary data: the string 6.1.7601.0
    // gives 11.
    if (puLen)
        *puLen = valueLength;
    // A text node with no value, such as StringFileInfo itself, still counts as found; an empty
    // binary node does not.
    return valueLength != 0 || type == 1;
}

} // extern "C"
