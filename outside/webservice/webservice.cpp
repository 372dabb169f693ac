// The stand-in device web-service client WDRX7T_O.DLL. It answers for the emulated printers of the machine:
// each device folder "<root>/devices/<name>/" holds the printer's state file "state" (docs/q8450n-device.md),
// which the emulated printer answers from too; its web-service lines (docs/webservice-client.md) make the
// device's web service, and its ADDRESS line names the address that service answers for. A state without an
// ADDRESS line is a printer without a web service; an address that no state names is unreachable. Every call
// is logged to "webservice.log" in the device's folder, one line each, passwords masked. The file is read
// again at every Connect, so a test can change it between sessions. With a NOISE file every answer after the
// connection is made of that file's bytes: a device that sends anything at all.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

#include <vxlkapi.h>
#include <winplat/machine.hpp>

namespace {

// Parse builds this once per state file, with device words already turned into the client's
// records, so the exports only copy out of it. Each Session holds its own copy; an edit to the
// state file shows up only after another Connect.
struct WsFile {
    std::string folder;
    std::string address, authType = "None", machine, encKeyType, encKey, screen, errorName;
    double apiVersion = 0;
    int delayMs = 0;
    std::vector<std::pair<std::string, std::string>> users; // name, password
    std::string driverPassword;
    bool driverLoginRequired = false; // the settings reads answer only after a login
    std::vector<std::string> options, trays, headerFooters;
    std::vector<std::string> screenItems; // the middle-server screen's input items, one line each
    std::vector<VXOFILEINFO> copyProtects, profiles, overlays;
    std::vector<std::string> failing; // entry names answered with VXO_REQUEST_FAILED
    std::vector<BYTE> noise;          // the bytes every answer is made of, when not empty
};

// The object behind an HVXO handle: Vxo_Connect creates it with new and Vxo_Close deletes it.
// Nothing here locks its fields, so calls on one session must not overlap.
struct Session {
    WsFile file;
    // Set by the failure paths and left alone by later successes and by Logout, so it names the
    // latest recorded failure, not the outcome of the latest call. Bad arguments do not change it.
    std::string lastError;
    // One flag for all three logins: a user, driver or middle-server login each opens the reads
    // that Refused guards.
    bool loggedIn = false;
    // Counts bytes taken, not a position; Next reduces it modulo the noise size. It starts at 0 in
    // each session, so the same calls after a new Connect get the same noise.
    size_t noiseAt = 0;
};

// One lock for the logs of all devices, so lines written by sessions on different threads do not
// mix. It guards the log only, not the sessions.
std::mutex g_logLock;

// Empty parts in the middle are kept, but an empty text gives no parts and a closing separator
// adds none: "a;;b" gives three parts, "a;b;" gives two. Callers therefore reach fields through a
// bounds-checked at() instead of indexing.
std::vector<std::string> Split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, c))
        out.push_back(part);
    return out;
}

// The result always ends with a NUL, unlike Put: "Q8440N" into a buffer of 4 becomes "Q84" and the
// end.
void Copy(LPSTR pszOut, DWORD cbOut, const std::string& s) {
    // A size of 0 has to leave here, because cbOut - 1 is unsigned and would wrap to a huge
    // length. A null buffer is accepted, which lets callers pass on optional outputs unchecked.
    if (pszOut == nullptr || cbOut == 0)
        return;
    size_t n = s.size() < cbOut - 1 ? s.size() : cbOut - 1;
    memcpy(pszOut, s.data(), n);
    pszOut[n] = 0;
}

// Fields without a parameter stay zero from the value initialisation. Profile and Overlay rely on
// that, since Put does not clear what lies behind a short text.
VXOFILEINFO Info(DWORD dwNumber, const std::string& name, ULONGLONG qwSize, BYTE bOn) {
    VXOFILEINFO info{};
    info.dwNumber = dwNumber;
    info.bOn = bOn;
    info.qwSize = qwSize;
    // As a device sends it: a name of 64 bytes or more fills the field without an end.
    memcpy(info.szName, name.data(), name.size() < sizeof(info.szName) ? name.size() : sizeof(info.szName));
    return info;
}

// The machine type in a model name: its last word ("ORVANTE Q8440N" -> "Q8440N").
std::string ModelWord(const std::string& id) {
    // Trailing blanks and a carriage return are passed over first, so they cannot become the last
    // word; a text of nothing else gives an empty name.
    size_t end = id.find_last_not_of(" \t\r");
    if (end == std::string::npos)
        return {};
    size_t begin = id.find_last_of(" \t", end);
    // For "ORVANTE Q8440N" end is 13 and begin is 7, so this takes 6 characters from position 8.
    // Without a blank the whole text up to end is the word.
    return id.substr(begin == std::string::npos ? 0 : begin + 1,
                     end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

// A field of the record as a device sends it: a text that fills the field has no end.
template <size_t N> void Put(CHAR (&field)[N], const std::string& text) {
    // Writes the text's bytes only and no NUL: a shorter text ends properly only because the
    // record was zeroed before.
    memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

std::string UpperWord(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A profile of the state (file; size; class; space; storage, in the printer's words) in the web service's
// words: usable, named by its file.
VXOFILEINFO Profile(DWORD dwNumber, const std::vector<std::string>& v) {
    // Missing trailing fields read as empty, so a line with only a file name still gives a
    // profile: size 0, class Prtr, space CMYK and storage DownloadHdd.
    auto at = [&](size_t i) { return i < v.size() ? v[i] : std::string(); };
    VXOFILEINFO info = Info(dwNumber, at(0), std::strtoull(at(1).c_str(), nullptr, 10), 1);
    Put(info.szFileName, at(0));
    // Upper-casing first makes the comparisons below ignore the case used in the state file.
    const std::string cls = UpperWord(at(2)), space = UpperWord(at(3)), storage = UpperWord(at(4));
    // A class not listed here passes through in upper case: "mntr" becomes "Mntr", but "link"
    // becomes "LINK". The storage below treats unknown words the same way.
    Put(info.szClass, cls == "SCNR"                  ? "Scnr"
                      : cls == "MNTR"                ? "Mntr"
                      : cls.empty() || cls == "PRTR" ? "Prtr"
                                                     : cls);
    Put(info.szSpace, space.empty() ? "CMYK" : space);
    Put(info.szStorage, storage == "FLASH"                    ? "DownloadFlashRom"
                        : storage == "RAM"                    ? "DownloadRam"
                        : storage.empty() || storage == "HDD" ? "DownloadHdd"
                                                              : storage);
    return info;
}

// An overlay of the state (file; size; number; paper; orientation; colour; resolution; date YYYY/MM/DD) as
// the web service lists it: registered, numbered by its place unless the state gives a number.
VXOFILEINFO Overlay(DWORD dwPlace, const std::vector<std::string>& v) {
    auto at = [&](size_t i) { return i < v.size() ? v[i] : std::string(); };
    // Any text in the number field replaces the place, even one that is no number: strtoul then
    // gives 0. Given numbers are not checked against those of other overlays, so duplicates are
    // possible.
    const DWORD dwNumber =
        at(2).empty() ? dwPlace : static_cast<DWORD>(std::strtoul(at(2).c_str(), nullptr, 10));
    VXOFILEINFO info = Info(dwNumber, at(0), std::strtoull(at(1).c_str(), nullptr, 10), 1);
    // A field that is missing or empty is reported by this word, never as an empty text.
    auto key = [&](size_t i) { return at(i).empty() ? std::string("Unidentified") : at(i); };
    Put(info.szPaper, key(3));
    Put(info.szOrientation, key(4));
    Put(info.szColor, key(5));
    Put(info.szResolution, key(6));
    // Only a date of exactly three parts is taken; otherwise year, month and day stay zero.
    // "2020/05/09" gives the number 2020 and the texts "05" and "09", leading zeros kept.
    const std::vector<std::string> date = Split(at(7), '/');
    if (date.size() == 3) {
        info.nYear = static_cast<SHORT>(std::atoi(date[0].c_str()));
        Put(info.szMonth, date[1]);
        Put(info.szDay, date[2]);
    }
    return info;
}

// Keys are matched exactly, case and blanks included, and unknown ones are passed over because the
// printer's own lines share the file. A repeated list key such as TRAY or USER adds an entry,
// while for a single value such as ADDRESS the last line wins.
WsFile Parse(const std::string& folder, const std::string& text) {
    WsFile f;
    f.folder = folder;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary, so lines ended by CR LF still carry the CR. Left in place it
        // would become part of the value, and an ADDRESS would no longer equal the one asked for.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        // Only the first equals sign separates, so a value such as a password or key may contain
        // more of them.
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // Split for every line, though only the keys with several fields use it; the others take
        // the value whole, semicolons included.
        std::vector<std::string> v = Split(value, ';');
        auto at = [&](size_t i) { return i < v.size() ? v[i] : std::string(); };
        // MACHINE overrides the model word whichever line comes first: ID fills the name only
        // while it is empty, and MACHINE replaces what ID put there.
        if (key == "ADDRESS")
            f.address = value;
        else if (key == "ID" && f.machine.empty())
            f.machine = ModelWord(value);
        else if (key == "AUTHTYPE")
            f.authType = value;
        else if (key == "APIVERSION")
            f.apiVersion = std::atof(value.c_str());
        else if (key == "MACHINE")
            f.machine = value; // else the model word of the ID
        else if (key == "ENCKEYTYPE")
            f.encKeyType = value;
        else if (key == "ENCKEY")
            f.encKey = value;
        else if (key == "USER")
            f.users.emplace_back(at(0), at(1));
        else if (key == "DRIVERUSER")
            f.driverPassword = value;
        else if (key == "DRIVERLOGIN")
            f.driverLoginRequired = value == "required";
        else if (key == "OPTION")
            f.options.push_back(value);
        else if (key == "TRAY")
            f.trays.push_back(value);
        else if (key == "HEADERFOOTER")
            f.headerFooters.push_back(value);
        else if (key == "COPYPROTECT")
            f.copyProtects.push_back(Info(static_cast<DWORD>(std::strtoul(at(0).c_str(), nullptr, 10)), at(2),
                                          0, at(1) == "ON" ? 1 : 0));
        else if (key == "PROFILE")
            f.profiles.push_back(Profile(static_cast<DWORD>(f.profiles.size()), v));
        else if (key == "OVERLAY")
            f.overlays.push_back(Overlay(static_cast<DWORD>(f.overlays.size() + 1), v));
        else if (key == "SCREEN")
            f.screen = value;
        else if (key == "SCREENITEM")
            f.screenItems.push_back(value);
        else if (key == "ERRORNAME")
            f.errorName = value;
        else if (key == "FAIL")
            f.failing.push_back(value);
        else if (key == "DELAYMS")
            f.delayMs = std::atoi(value.c_str());
        else if (key == "NOISE" && value.find('/') == std::string::npos && value != "..") {
            // Read in binary so that no byte is translated or taken for an end of file. A file
            // that is missing or empty leaves noise empty, and the session then answers normally
            // from its state.
            std::ifstream noise(std::filesystem::path(folder) / value, std::ios::binary);
            f.noise.assign(std::istreambuf_iterator<char>(noise), std::istreambuf_iterator<char>());
        }
    }
    return f;
}

// The device whose file names the address.
bool Find(const std::string& address, WsFile* pFile) {
    // With the error code a missing devices folder gives an empty iteration instead of an
    // exception, and the address counts as unreachable.
    std::error_code ec;
    std::filesystem::path devices = std::filesystem::path(winplat::RootDir()) / "devices";
    // The first match ends the search, and the order of directory entries is unspecified, so two
    // devices should not share an ADDRESS.
    for (const auto& entry : std::filesystem::directory_iterator(devices, ec)) {
        // An entry without a readable state file is no device and is skipped.
        std::ifstream in(entry.path() / "state", std::ios::binary);
        if (!in)
            continue;
        std::stringstream text;
        text << in.rdbuf();
        WsFile f = Parse(entry.path().string(), text.str());
        // The comparison is on the text as written: nothing is resolved or normalised, so a host
        // name and its numeric address are different devices. A state without an address never
        // matches, not even an empty request.
        if (!f.address.empty() && f.address == address) {
            *pFile = f;
            return true;
        }
    }
    return false;
}

// The log is opened and closed for each line, so a line is on file when the call returns and a
// test can read it while the session is still open. Append mode keeps the lines of earlier
// sessions.
void Log(const std::string& folder, const std::string& line) {
    if (folder.empty())
        return;
    std::lock_guard<std::mutex> lock(g_logLock);
    std::ofstream out(std::filesystem::path(folder) / "webservice.log", std::ios::app | std::ios::binary);
    out << line << "\n";
}

// The mask has a fixed length, so the log does not tell how long a password is, but a null and an
// empty one can still be told apart.
std::string Masked(LPCSTR psz) {
    return psz == nullptr ? "(none)" : std::string(std::strlen(psz) > 0 ? "******" : "");
}

// Hands the code back so that an entry can log and return in one statement. The line is the entry
// name, the details if there are any, and the number: a list of 3 trays logs "GetTrays 3 = " and
// the code.
INT Result(Session* s, const char* pszEntry, INT nResult, const std::string& details = {}) {
    if (s != nullptr)
        Log(s->file.folder,
            std::string(pszEntry) + (details.empty() ? "" : " " + details) + " = " + std::to_string(nResult));
    return nResult;
}

bool Failing(Session* s, const char* pszEntry) {
    // Names are compared with the log's entry names, without the export prefix: FAIL=GetTrays, not
    // Vxo_GetTrays. Only entries that call this function can be made to fail that way; Connect,
    // Close, Logout and GetApiVersion do not.
    for (const std::string& name : s->file.failing)
        if (name == pszEntry) {
            s->lastError = s->file.errorName.empty() ? "RequestFailed" : s->file.errorName;
            return true;
        }
    return false;
}

// A device that wants a login before it tells its settings refuses the read of a session without one.
bool Refused(Session* s, const char* pszEntry) {
    // Applies to the text lists and the encryption setting; the file lists, the authentication
    // type and the machine name are answered without a login.
    if (!s->file.driverLoginRequired || s->loggedIn)
        return false;
    s->lastError = "LoginRequired";
    // The refusal is logged here, so callers return the code plainly; passing it through Result
    // again would log the call twice.
    Result(s, pszEntry, VXO_LOGIN_REFUSED, "(no login)");
    return true;
}

// Serves both user logins, which share the USER lines; only the entry name differs, so FAIL can
// hit one and spare the other. A failed attempt does not clear loggedIn, so an earlier login stays
// in force.
INT Login(Session* s, const char* pszEntry, LPCSTR pszUser, LPCSTR pszPassword) {
    if (s == nullptr || pszUser == nullptr || pszPassword == nullptr)
        return VXO_BAD_ARGUMENT;
    std::string details = std::string(pszUser) + " " + Masked(pszPassword);
    if (Failing(s, pszEntry))
        return Result(s, pszEntry, VXO_REQUEST_FAILED, details);
    for (const auto& user : s->file.users) {
        // The first line with this name decides. A second USER line for the same name is never
        // reached, because a wrong password returns at once.
        if (user.first == pszUser) {
            if (user.second == pszPassword) {
                s->loggedIn = true;
                return Result(s, pszEntry, VXO_OK, details);
            }
            s->lastError = "PasswordMismatch";
            return Result(s, pszEntry, VXO_PASSWORD_MISMATCH, details);
        }
    }
    s->lastError = "UserNotFound";
    return Result(s, pszEntry, VXO_LOGIN_REFUSED, details);
}

// Hands out one block of NUL-terminated texts laid end to end, closed by an extra NUL. The caller
// owns it and gives it back through Vxo_Free. Both outputs are reset before anything can fail, so
// a failed call leaves no stale pointer.
INT TextList(Session* s, const char* pszEntry, const std::vector<std::string>& items, LPSTR* ppList,
             INT* pnCount) {
    if (s == nullptr || ppList == nullptr || pnCount == nullptr)
        return VXO_BAD_ARGUMENT;
    *ppList = nullptr;
    *pnCount = 0;
    if (Refused(s, pszEntry))
        return VXO_LOGIN_REFUSED;
    if (Failing(s, pszEntry))
        return Result(s, pszEntry, VXO_REQUEST_FAILED);
    // Starts at 1 for the closing NUL: "A4" and "LETTER" need 1 + 3 + 7 = 11 bytes. An empty list
    // still gets a block of one byte, so success always comes with a pointer that is not null.
    size_t cb = 1;
    for (const std::string& item : items)
        cb += item.size() + 1;
    // LPTR zeroes the block, and that writes the closing NUL; the loop below copies only the items
    // and their own ends.
    auto* p = static_cast<LPSTR>(LocalAlloc(LPTR, cb));
    if (p == nullptr)
        return Result(s, pszEntry, VXO_REQUEST_FAILED);
    size_t at = 0;
    for (const std::string& item : items) {
        memcpy(p + at, item.c_str(), item.size() + 1);
        at += item.size() + 1;
    }
    *ppList = p;
    *pnCount = static_cast<INT>(items.size());
    return Result(s, pszEntry, VXO_OK, std::to_string(items.size()));
}

// Works like TextList, but with fixed-size records and without asking Refused, so these lists can
// be read before any login.
INT FileList(Session* s, const char* pszEntry, const std::vector<VXOFILEINFO>& items, VXOFILEINFO** ppList,
             INT* pnCount) {
    if (s == nullptr || ppList == nullptr || pnCount == nullptr)
        return VXO_BAD_ARGUMENT;
    *ppList = nullptr;
    *pnCount = 0;
    if (Failing(s, pszEntry))
        return Result(s, pszEntry, VXO_REQUEST_FAILED);
    // The spare record keeps the size above zero, so an empty list also returns a real, zeroed
    // block to free.
    auto* p = static_cast<VXOFILEINFO*>(LocalAlloc(LPTR, sizeof(VXOFILEINFO) * (items.size() + 1)));
    if (p == nullptr)
        return Result(s, pszEntry, VXO_REQUEST_FAILED);
    // An empty vector may give a null data pointer, which memcpy must not get even for a length of
    // 0.
    if (!items.empty())
        memcpy(p, items.data(), sizeof(VXOFILEINFO) * items.size());
    *ppList = p;
    *pnCount = static_cast<INT>(items.size());
    return Result(s, pszEntry, VXO_OK, std::to_string(items.size()));
}

// A plain cast without a lookup: a null handle stays null and is caught by each export, but any
// other value is used as a session. A handle must not be used after Vxo_Close.
Session* S(HVXO h) {
    return reinterpret_cast<Session*>(h);
}

// ---- Answers made of the noise file's bytes, taken in turn (from the start again at its end)
// ---------------

bool Noisy(const Session* s) {
    // Accepts null so that exports can ask it first; a null session then falls through to their
    // ordinary argument check.
    return s != nullptr && !s->file.noise.empty();
}

// Needs a noise list that is not empty, as the modulo would otherwise divide by zero; callers ask
// Noisy first. With three bytes the positions run 0, 1, 2, 0 and so on.
BYTE Next(Session* s) {
    const std::vector<BYTE>& n = s->file.noise;
    return n[s->noiseAt++ % n.size()];
}

void Fill(Session* s, void* p, size_t cb) {
    for (size_t i = 0; i < cb; ++i)
        static_cast<BYTE*>(p)[i] = Next(s);
}

// One in four answers fails with a result code of 1 to 5; the others succeed.
INT NoiseResult(Session* s, const char* pszEntry) {
    // Takes one byte for a success and two for a failure: 7 succeeds, while 8 followed by 13 gives
    // 1 + 13 % 5 = 4. The share of failures follows the file, and one without a byte divisible by
    // 4 never fails here.
    INT nResult = Next(s) % 4 == 0 ? 1 + Next(s) % 5 : VXO_OK;
    return Result(s, pszEntry, nResult, "noise");
}

// A text buffer filled to its last byte, without an end.
INT NoiseText(Session* s, const char* pszEntry, LPSTR pszOut, DWORD cbOut) {
    // The result is drawn before the text. Changing that order would shift every later byte of the
    // session and so change what a given noise file produces.
    INT nResult = NoiseResult(s, pszEntry);
    if (pszOut != nullptr)
        Fill(s, pszOut, cbOut);
    return nResult;
}

// A count from -128 to 127; texts of up to 300 bytes without a NUL inside, the list ended as the client
// ends it.
INT NoiseTextList(Session* s, const char* pszEntry, LPSTR* ppList, INT* pnCount) {
    if (ppList == nullptr || pnCount == nullptr)
        return VXO_BAD_ARGUMENT;
    *ppList = nullptr;
    *pnCount = 0;
    INT nResult = NoiseResult(s, pszEntry);
    // Read as signed, so a byte of 200 is a count of -56. The loop then adds no text, yet the
    // negative count is still reported to the client.
    INT n = static_cast<signed char>(Next(s));
    std::string list;
    for (INT i = 0; i < n; ++i) {
        // Scales a byte to 0..300: 128 gives 38400 / 255 = 150, and 255 gives 300.
        size_t cb = (static_cast<size_t>(Next(s)) * 300) / 255;
        for (size_t k = 0; k < cb; ++k) {
            BYTE b = Next(s);
            // A zero byte becomes 1, since a NUL inside would split the text and the list would
            // hold more texts than the count says.
            list.push_back(static_cast<char>(b == 0 ? 1 : b));
        }
        list.push_back(0);
    }
    list.push_back(0);
    // The block and count are handed over even when the drawn result is a failure, so a client may
    // have something to free after an error code.
    auto* p = static_cast<LPSTR>(LocalAlloc(LPTR, list.size()));
    if (p == nullptr)
        return VXO_REQUEST_FAILED;
    memcpy(p, list.data(), list.size());
    *ppList = p;
    *pnCount = n;
    return nResult;
}

// A count from -128 to 127 and that many entries (none below one) of bytes only: numbers, switches, sizes
// and names of 64 bytes without an end.
INT NoiseFileList(Session* s, const char* pszEntry, VXOFILEINFO** ppList, INT* pnCount) {
    if (ppList == nullptr || pnCount == nullptr)
        return VXO_BAD_ARGUMENT;
    *ppList = nullptr;
    *pnCount = 0;
    INT nResult = NoiseResult(s, pszEntry);
    INT n = static_cast<signed char>(Next(s));
    // The memory always fits a positive count, while a count of 0 or below gets one filled record:
    // -56 is reported beside a single entry.
    size_t entries = n > 0 ? static_cast<size_t>(n) : 1;
    auto* p = static_cast<VXOFILEINFO*>(LocalAlloc(LPTR, sizeof(VXOFILEINFO) * entries));
    if (p == nullptr)
        return VXO_REQUEST_FAILED;
    Fill(s, p, sizeof(VXOFILEINFO) * entries);
    *ppList = p;
    *pnCount = n;
    return nResult;
}

} // namespace

extern "C" {

__declspec(dllexport) INT WINAPI Vxo_Connect(LPCSTR pszAddress, HVXO* phSession) {
    if (pszAddress == nullptr || phSession == nullptr)
        return VXO_BAD_ARGUMENT;
    *phSession = nullptr;
    // Allocated before the search so that Find can fill its file directly; the caller sees the
    // handle only after success.
    auto* s = new Session;
    // An unknown address has no device folder, so this failure appears in no log.
    if (!Find(pszAddress, &s->file)) {
        delete s;
        return VXO_UNREACHABLE;
    }
    // Only a successful Connect is delayed; later calls on the session answer at once.
    if (s->file.delayMs > 0)
        Sleep(static_cast<DWORD>(s->file.delayMs));
    *phSession = reinterpret_cast<HVXO>(s);
    return Result(s, "Connect", VXO_OK, pszAddress);
}

__declspec(dllexport) INT WINAPI Vxo_Close(HVXO h) {
    Session* s = S(h);
    if (s == nullptr)
        return VXO_BAD_ARGUMENT;
    // Logged before the delete, because Result takes the folder from the session.
    Result(s, "Close", VXO_OK);
    delete s;
    return VXO_OK;
}

__declspec(dllexport) INT WINAPI Vxo_LoginUser(HVXO h, LPCSTR pszUser, LPCSTR pszPassword) {
    // With noise the arguments are not looked at and loggedIn does not change, whatever result is
    // drawn.
    if (Noisy(S(h)))
        return NoiseResult(S(h), "LoginUser");
    return Login(S(h), "LoginUser", pszUser, pszPassword);
}

__declspec(dllexport) INT WINAPI Vxo_LoginDriverUser(HVXO h, LPCSTR pszPassword) {
    Session* s = S(h);
    if (s == nullptr || pszPassword == nullptr)
        return VXO_BAD_ARGUMENT;
    if (Noisy(s))
        return NoiseResult(s, "LoginDriverUser");
    if (Failing(s, "LoginDriverUser"))
        return Result(s, "LoginDriverUser", VXO_REQUEST_FAILED, Masked(pszPassword));
    // The driver login has one password and no user name, separate from the USER lines.
    if (s->file.driverPassword != pszPassword) {
        s->lastError = "PasswordMismatch";
        return Result(s, "LoginDriverUser", VXO_PASSWORD_MISMATCH, Masked(pszPassword));
    }
    s->loggedIn = true;
    return Result(s, "LoginDriverUser", VXO_OK, Masked(pszPassword));
}

__declspec(dllexport) INT WINAPI Vxo_LoginMiddleServer(HVXO h, LPCSTR pszUser, LPCSTR pszPassword) {
    if (Noisy(S(h)))
        return NoiseResult(S(h), "LoginMiddleServer");
    return Login(S(h), "LoginMiddleServer", pszUser, pszPassword);
}

__declspec(dllexport) INT WINAPI Vxo_Logout(HVXO h) {
    Session* s = S(h);
    if (s == nullptr)
        return VXO_BAD_ARGUMENT;
    // Takes effect even on a noisy device, and lastError is kept, so the last failure can still be
    // asked for after logging out.
    s->loggedIn = false;
    return Result(s, "Logout", VXO_OK);
}

__declspec(dllexport) INT WINAPI Vxo_GetApiVersion(HVXO h, double* pdVersion) {
    Session* s = S(h);
    if (s == nullptr || pdVersion == nullptr)
        return VXO_BAD_ARGUMENT;
    if (Noisy(s)) {
        // The value is filled before the result is drawn, the reverse of NoiseText, so the first
        // eight bytes taken go into the double.
        Fill(s, pdVersion, sizeof(*pdVersion)); // any double: negative, huge, infinite, not a number
        return NoiseResult(s, "GetApiVersion");
    }
    *pdVersion = s->file.apiVersion;
    return Result(s, "GetApiVersion", VXO_OK);
}

__declspec(dllexport) INT WINAPI Vxo_GetAuthCapability(HVXO h, LPSTR pszType, DWORD cbType) {
    Session* s = S(h);
    if (s == nullptr || pszType == nullptr)
        return VXO_BAD_ARGUMENT;
    if (Noisy(s))
        return NoiseText(s, "GetAuthCapability", pszType, cbType);
    if (Failing(s, "GetAuthCapability"))
        return Result(s, "GetAuthCapability", VXO_REQUEST_FAILED);
    // The client gets a text cut to its buffer, while the log line below shows the full value.
    Copy(pszType, cbType, s->file.authType);
    return Result(s, "GetAuthCapability", VXO_OK, s->file.authType);
}

__declspec(dllexport) INT WINAPI Vxo_GetConfiguration(HVXO h, LPSTR pszMachine, DWORD cbMachine) {
    Session* s = S(h);
    if (s == nullptr || pszMachine == nullptr)
        return VXO_BAD_ARGUMENT;
    if (Noisy(s))
        return NoiseText(s, "GetConfiguration", pszMachine, cbMachine);
    if (Failing(s, "GetConfiguration"))
        return Result(s, "GetConfiguration", VXO_REQUEST_FAILED);
    Copy(pszMachine, cbMachine, s->file.machine);
    return Result(s, "GetConfiguration", VXO_OK, s->file.machine);
}

__declspec(dllexport) INT WINAPI Vxo_GetOptions(HVXO h, LPSTR* ppList, INT* pnCount) {
    Session* s = S(h);
    // Null outputs are not checked here: both NoiseTextList and TextList do that themselves before
    // writing.
    if (Noisy(s))
        return NoiseTextList(s, "GetOptions", ppList, pnCount);
    return s ? TextList(s, "GetOptions", s->file.options, ppList, pnCount) : VXO_BAD_ARGUMENT;
}

__declspec(dllexport) INT WINAPI Vxo_GetTrays(HVXO h, LPSTR* ppList, INT* pnCount) {
    Session* s = S(h);
    if (Noisy(s))
        return NoiseTextList(s, "GetTrays", ppList, pnCount);
    return s ? TextList(s, "GetTrays", s->file.trays, ppList, pnCount) : VXO_BAD_ARGUMENT;
}

__declspec(dllexport) INT WINAPI
    Vxo_GetEncryptionSetting(HVXO h, LPSTR pszKeyType, DWORD cbKeyType, LPSTR pszPhrase, DWORD cbPhrase) {
    Session* s = S(h);
    if (s == nullptr || pszKeyType == nullptr)
        return VXO_BAD_ARGUMENT;
    if (Noisy(s)) {
        INT nResult = NoiseText(s, "GetEncryptionSetting", pszKeyType, cbKeyType);
        // The phrase takes the bytes that follow the key type; the single result drawn in
        // NoiseText covers both buffers.
        if (pszPhrase != nullptr)
            Fill(s, pszPhrase, cbPhrase);
        return nResult;
    }
    if (Refused(s, "GetEncryptionSetting"))
        return VXO_LOGIN_REFUSED;
    if (Failing(s, "GetEncryptionSetting"))
        return Result(s, "GetEncryptionSetting", VXO_REQUEST_FAILED);
    Copy(pszKeyType, cbKeyType, s->file.encKeyType);
    // The phrase buffer is optional: Copy ignores a null one, and the key type is still returned.
    // The log gets the phrase masked, like a password.
    Copy(pszPhrase, cbPhrase, s->file.encKey);
    return Result(s, "GetEncryptionSetting", VXO_OK,
                  s->file.encKeyType + " " + Masked(s->file.encKey.c_str()));
}

__declspec(dllexport) INT WINAPI Vxo_GetCopyProtectList(HVXO h, VXOFILEINFO** ppList, INT* pnCount) {
    Session* s = S(h);
    if (Noisy(s))
        return NoiseFileList(s, "GetCopyProtectList", ppList, pnCount);
    return s ? FileList(s, "GetCopyProtectList", s->file.copyProtects, ppList, pnCount) : VXO_BAD_ARGUMENT;
}

__declspec(dllexport) INT WINAPI Vxo_GetProfileList(HVXO h, VXOFILEINFO** ppList, INT* pnCount) {
    Session* s = S(h);
    if (Noisy(s))
        return NoiseFileList(s, "GetProfileList", ppList, pnCount);
    return s ? FileList(s, "GetProfileList", s->file.profiles, ppList, pnCount) : VXO_BAD_ARGUMENT;
}

__declspec(dllexport) INT WINAPI Vxo_GetOverlayList(HVXO h, VXOFILEINFO** ppList, INT* pnCount) {
    Session* s = S(h);
    if (Noisy(s))
        return NoiseFileList(s, "GetOverlayList", ppList, pnCount);
    return s ? FileList(s, "GetOverlayList", s->file.overlays, ppList, pnCount) : VXO_BAD_ARGUMENT;
}

__declspec(dllexport) INT WINAPI Vxo_GetHeaderFooterList(HVXO h, LPSTR* ppList, INT* pnCount) {
    Session* s = S(h);
    if (Noisy(s))
        return NoiseTextList(s, "GetHeaderFooterList", ppList, pnCount);
    return s ? TextList(s, "GetHeaderFooterList", s->file.headerFooters, ppList, pnCount) : VXO_BAD_ARGUMENT;
}

__declspec(dllexport) INT WINAPI
    Vxo_GetMiddleServerScreen(HVXO h, LPBYTE pBuffer, DWORD cbBuffer, DWORD* pcbScreen) {
    Session* s = S(h);
    if (s == nullptr || pBuffer == nullptr || pcbScreen == nullptr)
        return VXO_BAD_ARGUMENT;
    if (Noisy(s)) {
        INT nResult = NoiseResult(s, "GetMiddleServerScreen");
        DWORD cb = (static_cast<DWORD>(Next(s)) << 8 | Next(s)) % (cbBuffer + 1);
        Fill(s, pBuffer, cb);
        *pcbScreen = cb;
        return nResult;
    }
    if (Failing(s, "GetMiddleServerScreen"))
        return Result(s, "GetMiddleServerScreen", VXO_REQUEST_FAILED);
    // The screen id on the first line, then a line per input item.
    std::string screen = s->file.screen + "\n";
    for (const std::string& item : s->file.screenItems)
        screen += item + "\n";
    // A longer screen is cut without an error, and the size reported is what was copied, not what
    // was needed. No NUL is added. Screen "LOGIN" with items "user" and "code" is 6 + 5 + 5 = 16
    // bytes; a buffer of 10 gets the first 10.
    DWORD cb = static_cast<DWORD>(screen.size()) < cbBuffer ? static_cast<DWORD>(screen.size()) : cbBuffer;
    memcpy(pBuffer, screen.data(), cb);
    *pcbScreen = cb;
    return Result(s, "GetMiddleServerScreen", VXO_OK, std::to_string(cb));
}

__declspec(dllexport) INT WINAPI Vxo_GetLastErrorName(HVXO h, LPSTR pszName, DWORD cbName) {
    Session* s = S(h);
    if (s == nullptr || pszName == nullptr)
        return VXO_BAD_ARGUMENT;
    if (Noisy(s))
        return NoiseText(s, "GetLastErrorName", pszName, cbName);
    // Reading the name does not clear it, so asking twice gives the same answer; it is empty until
    // a first failure has been recorded.
    Copy(pszName, cbName, s->lastError);
    return Result(s, "GetLastErrorName", VXO_OK, s->lastError);
}

// Pairs with the LocalAlloc of the list functions, so that blocks go back to the allocator they
// came from. Session handles come from new and must go to Vxo_Close instead.
__declspec(dllexport) VOID WINAPI Vxo_Free(LPVOID p) {
    if (p != nullptr)
        LocalFree(p);
}

} // extern "C"
