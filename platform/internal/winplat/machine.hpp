// The emulated Windows machine: its virtual root folder, its identity and the mapping between Windows
// paths and the host's files.
//
// The root holds drive C: ("<root>/c"), the registry hives, the spooler's state and the profile file
// "<root>/machine.ini" (lines "key=value"). Each identity value comes from the environment variable
// WINPLAT_<KEY> when set, else from the profile file, else from the default of a Japanese Windows 10.
#pragma once

#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windef.h>

namespace winplat {

struct Identity {
    std::u16string userName;     // "user"         default "User"
    std::u16string userSid;      // "user_sid"     default S-1-5-21-…-1001
    std::u16string computerName; // "computer"     default "WDRX7T-PC"
    LCID lcid = 0x0411;          // "lcid"
    UINT acp = 932;              // "acp"
    UINT oemcp = 932;            // "oemcp"
    int country = 81;            // "country"      LOCALE_ICOUNTRY
    int measure = 0;             // "measure"      0 metric, 1 U.S.
    GEOID geoId = 122;           // "geo_id"
    LANGID uiLanguage = 0x0411;  // "ui_language"
    DWORD majorVersion = 10;     // "winver"       "major.minor.build"
    DWORD minorVersion = 0;
    DWORD buildNumber = 19045;
    DWORD platformId = 2;              // "platform"
    std::u16string csdVersion;         // "csd_version"
    std::u16string imagePath;          // "image"        a bare name lands in C:\Windows\System32
    DWORD imageVersionMS = 0x000A0000; // "image_version" "a.b.c.d"
    DWORD imageVersionLS = 0;
    bool administrator = false; // "admin"        0 or 1
    // "host_outputs" 0 or 1: whether job outputs (a document's output file, a file port) may be written to
    // drive Z:, the host's own folders. Off by default: a job's output stays inside the machine.
    bool hostOutputs = false;
    int timeZoneBias = 540; // "tz_bias"      minutes east of UTC (local = UTC + bias)
    // "adapters": the network adapters' addresses, "00-11-22-33-44-55" separated by commas; "none" or
    // nothing: the machine has no adapter that NetBIOS can reach.
    std::vector<std::array<uint8_t, 6>> adapters;
};

// The host folder of the virtual root (created on first use). Without WINPLAT_ROOT and without a
// profile, a per-user default folder is used.
const std::string& RootDir();
const Identity& CurrentIdentity();
// Forgets everything read so far and reads the root, the profile and the environment again.
void ReloadMachine();

// Windows folders of the machine.
std::u16string WindowsDirectory();     // C:\Windows
std::u16string SystemDirectory();      // C:\Windows\System32
std::u16string SystemWow64Directory(); // C:\Windows\SysWOW64
std::u16string UserProfileDirectory(); // C:\Users\<user>
std::u16string TempDirectory();        // C:\Users\<user>\AppData\Local\Temp\  (with the backslash)

// Windows path -> host path. Drive letters: "C:" (and other letters) under the root, "Z:" is "/".
// UNC paths "\\server\share\..." map under "<root>/unc/server/share". Relative paths are taken from the
// current directory. Components that exist are matched without regard to case; the rest are kept as
// given (so new files are created under the given names). Returns nullopt for a path that cannot be
// mapped (empty, bad drive spec, embedded NUL, "." or ".." escaping the drive).
std::optional<std::string> HostPath(std::u16string_view windowsPath);
// Host path -> Windows path: under the root's drive folders "C:\...", anything else "Z:\...".
std::u16string WindowsPath(std::string_view hostPath);
// Full, normalised Windows form of a path (".", ".." and repeated separators resolved, forward
// slashes turned into backslashes, relative paths joined to the current directory).
std::u16string FullWindowsPath(std::u16string_view windowsPath);

// The current directory in Windows form (no trailing backslash except for a drive root). At first the
// host's working folder when it lies inside the machine (on one of its drives), else the user's profile
// folder (created when missing): a process of the machine starts in the machine.
std::u16string CurrentDirectory();
bool SetCurrentDirectoryPath(std::u16string_view windowsPath);

// Whether a machine name ("\\<computer>", the plain name or empty) names this machine.
bool IsLocalMachineName(std::u16string_view name);

// Creates a host folder and the folders above it that are missing (mode 0755).
void MakeHostDirs(const std::string& path);

// Maps errno to the Windows error code.
DWORD ErrorFromErrno(int err);

} // namespace winplat
