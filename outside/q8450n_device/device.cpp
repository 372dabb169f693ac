// The emulated ORVANTE Q8450N: the state file, the PJL answers and the loopback server.
#include "device.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace q8450n {
namespace {

// Emulates a network printer on a loopback TCP port. Start opens the listening socket and a wake
// pipe and runs AcceptLoop, which gives each accepted connection its own thread in Serve. Serve
// separates PJL commands from print data: queries are logged and answered from a state file read
// afresh each time, while a connection that carried a job leaves its raw bytes as a numbered file.
// The lock guards the request and job lists and the connection counts, and the condition variable
// announces their changes. Stop must finish before the object goes away, because the threads use
// its members.
const std::string kUel = "\x1B%-12345X";
constexpr size_t kMaxLine = 1024; // a PJL command line longer than this is no command
// Bounds both the read in LoadState and the text ParseState looks at.
constexpr size_t kMaxStateBytes = 1 << 20;

// The cast to unsigned char matters because toupper is undefined for negative values. The length
// stays the same, which Parameter relies on.
std::string Upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Carriage returns count as blanks, so lines ending in CR LF parse like those ending in LF.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Empty fields in the middle are kept, so "A;;B" gives three; an empty value gives none.
std::vector<std::string> Fields(const std::string& value) {
    std::vector<std::string> out;
    std::stringstream ss(value);
    std::string f;
    while (std::getline(ss, f, ';'))
        out.push_back(Trim(f));
    // "A;B;" has three fields, the last one empty (a tray without a media type, for one).
    if (!value.empty() && value.back() == ';')
        out.emplace_back();
    return out;
}

// At most 19 digits are accepted: the largest such number is still below 2^64, so stoull cannot
// throw. Signs and blanks are refused, and v is left untouched on failure.
bool ParseU64(const std::string& s, uint64_t& v) {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    v = std::stoull(s);
    return true;
}

// The limit of 1000000000 is checked before narrowing, so the cast to int cannot overflow. A lone
// "-" fails because no digits remain. When only the range check fails, v has already been written,
// so callers must look at the result first.
bool ParseInt(const std::string& s, int low, int high, int& v) {
    uint64_t u = 0;
    bool negative = !s.empty() && s[0] == '-';
    if (!ParseU64(negative ? s.substr(1) : s, u) || u > 1000000000u)
        return false;
    v = negative ? -static_cast<int>(u) : static_cast<int>(u);
    return v >= low && v <= high;
}

// Printer words are printable ASCII without quotes; anything else is replaced by a blank.
std::string Word(const std::string& s) {
    // Cuts to 80 bytes. Line breaks become blanks as well, so a value cannot split a reply line or
    // end a quoted string early.
    std::string out = s.substr(0, 80);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E || c == '"')
            c = ' ';
    return out;
}

// The names match those ParseState accepts for RESPONSE, so a formatted state reads back the same.
const char* ResponseName(Response r) {
    switch (r) {
    case Response::Silent:
        return "SILENT";
    case Response::Close:
        return "CLOSE";
    case Response::Garbage:
        return "GARBAGE";
    case Response::Endless:
        return "ENDLESS";
    default:
        return "NORMAL";
    }
}

// The value of NAME=... in a PJL command's words ("NAME = "0:\x"" and "NAME="0:\x"" alike).
std::string Parameter(const std::string& command, const std::string& name) {
    // The search runs on an upper-case copy while the value is cut from the original, so its case
    // survives. The name must be passed in upper case.
    std::string up = Upper(command);
    size_t at = 0;
    while ((at = up.find(name, at)) != std::string::npos) {
        // Only a match at the start of a word counts, so looking for NAME does not stop at
        // FILENAME=.
        bool wordStart = at == 0 || up[at - 1] == ' ';
        size_t p = at + name.size();
        while (p < up.size() && up[p] == ' ')
            ++p;
        if (wordStart && p < up.size() && up[p] == '=') {
            ++p;
            while (p < up.size() && up[p] == ' ')
                ++p;
            if (p < up.size() && command[p] == '"') {
                // For NAME = "0:\X" the opening quote is at 7 and the closing one at 12, so four
                // characters from 8 are taken. Without a closing quote the rest of the command is
                // the value.
                size_t end = command.find('"', p + 1);
                return command.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
            }
            size_t end = command.find(' ', p);
            return command.substr(p, end == std::string::npos ? std::string::npos : end - p);
        }
        // Goes on behind the rejected match; p is past the name, so the loop always advances.
        at = p;
    }
    return {};
}

// Two items under IN TRAYS give "IN TRAYS [2 ENUMERATED]" and then one tab-indented line for each.
std::string Enumerated(const std::string& title, const std::vector<std::string>& items) {
    std::string out = title + " [" + std::to_string(items.size()) + " ENUMERATED]\r\n";
    for (const auto& i : items)
        out += "\t" + Word(i) + "\r\n";
    return out;
}

// ENTRY counts from 1 and includes the two dot entries, so the first file is entry 3. With files b
// and a, ENTRY=3 COUNT=1 lists just a.
std::string DirList(const std::vector<StoredFile>& files, const std::string& command) {
    uint64_t entry = 1, count = 0xFFFFFFFFu;
    std::string e = Parameter(command, "ENTRY"), c = Parameter(command, "COUNT");
    // ENTRY=0 is refused because entry - 1 would wrap around. COUNT=0 is allowed and gives an
    // empty listing.
    if ((!e.empty() && (!ParseU64(e, entry) || entry == 0)) || (!c.empty() && !ParseU64(c, count)))
        return "FILEERROR=1\r\n";
    std::vector<std::string> lines = {". TYPE=DIR", ".. TYPE=DIR"};
    std::vector<StoredFile> sorted = files;
    // Sorting a copy keeps the order independent of the state file, so a client can page through
    // with ENTRY and COUNT.
    std::sort(sorted.begin(), sorted.end(),
              [](const StoredFile& a, const StoredFile& b) { return a.name < b.name; });
    for (const auto& f : sorted)
        lines.push_back(Word(f.name) + " TYPE=FILE SIZE=" + std::to_string(f.size));
    std::string out;
    // Comparing the distance from the start with count avoids the sum entry + count, which could
    // overflow. An entry past the end yields nothing.
    for (uint64_t i = entry - 1; i < lines.size() && i - (entry - 1) < count; ++i)
        out += lines[i] + "\r\n";
    return out;
}

} // namespace

// The comparison is exact and the names are upper case; ParseState passes a key it has already
// converted.
bool IsServiceKey(const std::string& key) {
    static const char* const kKeys[] = {"ADDRESS",      "AUTHTYPE",    "APIVERSION", "MACHINE",
                                        "USER",         "DRIVERUSER",  "ENCKEYTYPE", "ENCKEY",
                                        "HEADERFOOTER", "COPYPROTECT", "SCREEN",     "FAIL",
                                        "ERRORNAME",    "NOISE",       "DELAYMS",    "DRIVERLOGIN"};
    for (const char* k : kKeys)
        if (key == k)
            return true;
    return false;
}

bool IsLoopback(const std::string& host) {
    in_addr a4{};
    if (::inet_pton(AF_INET, host.c_str(), &a4) == 1)
        return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    return ::inet_pton(AF_INET6, host.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
}

// Reads leniently: a bad line is skipped with a warning, and the field keeps its earlier or
// default value. Scalar keys given twice take the last value, while list keys such as TRAY add an
// entry each time.
State ParseState(const std::string& text, std::vector<std::string>* warnings) {
    State st;
    // Options that a fresh State may bring along are dropped, so the list holds just what the text
    // names.
    st.options.clear();
    std::stringstream in(text.substr(0, kMaxStateBytes));
    std::string line;
    int number = 0;
    auto warn = [&](const std::string& why) {
        if (warnings)
            warnings->push_back("line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so warnings carry the line number an editor
        // shows.
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // The first equals sign splits the line, so a value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            warn("no KEY=VALUE");
            continue;
        }
        std::string key = Upper(Trim(line.substr(0, eq))), value = Trim(line.substr(eq + 1));
        auto f = Fields(value);
        uint64_t u = 0;
        int i = 0;
        // A known key whose value fails its condition drops through the chain to the last branch
        // and is reported as malformed.
        if (key == "ID") {
            st.id = Word(value);
        } else if (key == "STATUS" && f.size() == 2 && ParseInt(f[0], 10000, 99999, i)) {
            st.statusCode = i;
            st.display = Word(f[1]);
        } else if (key == "ONLINE" && (Upper(value) == "TRUE" || Upper(value) == "FALSE")) {
            st.online = Upper(value) == "TRUE";
        } else if (key == "MEMORY" && ParseU64(value, u)) {
            st.memory = u;
        } else if (key == "PAGECOUNT" && ParseU64(value, u)) {
            st.pageCount = u;
        } else if (key == "OPTION" && !value.empty()) {
            st.options.push_back(Word(value));
        } else if (key == "TRAY" && f.size() >= 3 && f.size() <= 7 && !f[0].empty()) {
            // Missing trailing fields become empty, so the seven reads below stay in bounds for a
            // tray given with three.
            f.resize(7);
            st.trays.push_back(
                {Word(f[0]), Word(f[1]), Word(f[2]), Word(f[3]), Word(f[4]), Word(f[5]), Word(f[6])});
        } else if (key == "SUPPLY" && f.size() == 3 && !f[0].empty() && ParseInt(f[1], -1, 100, i)) {
            st.supplies.push_back({Word(f[0]), i, Word(f[2])});
        } else if ((key == "OVERLAY" || key == "PROFILE") &&
                   (f.size() == 2 || (key == "PROFILE" && (f.size() == 4 || f.size() == 5)) ||
                    (key == "OVERLAY" && f.size() == 8)) &&
                   !f[0].empty() && ParseU64(f[1], u)) {
            // An overlay has either two fields or eight; with eight, the six after the size are
            // kept in order.
            if (key == "OVERLAY") {
                StoredFile o{Word(f[0]), u, {}, {}, {}, {}};
                for (size_t k = 2; k < f.size(); ++k)
                    o.serviceFields.push_back(Word(f[k]));
                st.overlays.push_back(o);
            } else {
                f.resize(5);
                st.profiles.push_back({Word(f[0]), u, Word(f[2]), Word(f[3]), Word(f[4]), {}});
            }
        } else if (key == "RESPONSE") {
            std::string r = Upper(value);
            if (r == "NORMAL" || r == "SILENT" || r == "CLOSE" || r == "GARBAGE" || r == "ENDLESS")
                st.response = r == "SILENT"    ? Response::Silent
                              : r == "CLOSE"   ? Response::Close
                              : r == "GARBAGE" ? Response::Garbage
                              : r == "ENDLESS" ? Response::Endless
                                               : Response::Normal;
            else
                warn("unknown RESPONSE " + value);
        } else if (IsServiceKey(key)) {
            // Stored as one line with the key in upper case and the value unfiltered, and
            // FormatState writes it back as it is.
            st.service.push_back(key + "=" + value);
        } else {
            warn("unknown or malformed " + key);
        }
    }
    return st;
}

// Writes the form ParseState reads. Optional trailing fields are left out when they are all empty,
// and the title line is skipped on reading as a comment.
std::string FormatState(const State& st) {
    std::string out = "# ORVANTE Q8450N emulated printer state\n";
    out += "ID=" + st.id + "\n";
    out += "STATUS=" + std::to_string(st.statusCode) + ";" + st.display + "\n";
    out += std::string("ONLINE=") + (st.online ? "TRUE" : "FALSE") + "\n";
    out += "MEMORY=" + std::to_string(st.memory) + "\n";
    out += "PAGECOUNT=" + std::to_string(st.pageCount) + "\n";
    for (const auto& o : st.options)
        out += "OPTION=" + o + "\n";
    for (const auto& t : st.trays)
        out += "TRAY=" + t.name + ";" + t.paper + ";" + t.media +
               (t.orientation.empty() && t.weight.empty() && t.color.empty() && t.punched.empty()
                    ? std::string()
                    : ";" + t.orientation + ";" + t.weight + ";" + t.color + ";" + t.punched) +
               "\n";
    for (const auto& s : st.supplies)
        out += "SUPPLY=" + s.name + ";" + std::to_string(s.level) + ";" + s.state + "\n";
    // ParseState takes an overlay back only if it has no service fields or exactly six.
    for (const auto& f : st.overlays) {
        out += "OVERLAY=" + f.name + ";" + std::to_string(f.size);
        for (const auto& field : f.serviceFields)
            out += ";" + field;
        out += "\n";
    }
    // With just a device class X, a profile P of size 10 becomes "P;10;X;", which Fields splits
    // into the four fields ParseState needs.
    for (const auto& f : st.profiles)
        out += "PROFILE=" + f.name + ";" + std::to_string(f.size) +
               (f.deviceClass.empty() && f.space.empty() && f.storage.empty()
                    ? std::string()
                    : ";" + f.deviceClass + ";" + f.space + (f.storage.empty() ? "" : ";" + f.storage)) +
               "\n";
    out += std::string("RESPONSE=") + ResponseName(st.response) + "\n";
    for (const auto& line : st.service)
        out += line + "\n";
    return out;
}

// Builds the full reply for one command, ended by a form feed. An empty result means that no reply
// is due. Keywords are matched in upper case, but the echo and the parameters come from the
// original words.
std::string Answer(const State& st, const std::string& command) {
    std::string words = Trim(command);
    std::string up = Upper(words);
    std::istringstream ws(up);
    std::string pjl, verb, category;
    ws >> pjl >> verb >> category;
    if (pjl != "@PJL")
        return {};
    std::string echo = words + "\r\n";
    if (verb == "ECHO")
        return echo + "\f";
    if (verb == "FSDIRLIST") {
        // The path is compared without regard to case, and a directory may be given with or
        // without its final backslash. Another path still gets a complete reply, with FILEERROR=3
        // as the body.
        std::string name = Upper(Parameter(words, "NAME"));
        std::string body;
        if (name == "0:\\OVERLAY" || name == "0:\\OVERLAY\\")
            body = DirList(st.overlays, words);
        else if (name == "0:\\PROFILE" || name == "0:\\PROFILE\\")
            body = DirList(st.profiles, words);
        else if (name == "0:\\" || name == "0:")
            body = DirList({}, words) + "OVERLAY TYPE=DIR\r\nPROFILE TYPE=DIR\r\n";
        else
            body = "FILEERROR=3\r\n";
        // The echo names the listing without its COUNT.
        return "@PJL FSDIRLIST NAME=\"" + Parameter(words, "NAME") + "\" ENTRY=" +
               (Parameter(words, "ENTRY").empty() ? std::string("1") : Parameter(words, "ENTRY")) + "\r\n" +
               body + "\f";
    }
    if (verb != "INFO")
        return {};
    std::string body;
    if (category == "ID") {
        body = "\"" + Word(st.id) + "\"\r\n";
    } else if (category == "STATUS") {
        body = "CODE=" + std::to_string(st.statusCode) + "\r\nDISPLAY=\"" + Word(st.display) +
               "\"\r\nONLINE=" + (st.online ? "TRUE" : "FALSE") + "\r\n";
    } else if (category == "CONFIG") {
        std::vector<std::string> trays;
        for (const auto& t : st.trays)
            trays.push_back(t.name);
        body = Enumerated("IN TRAYS", trays) + Enumerated("OPTIONS", st.options) +
               Enumerated("LANGUAGES", {"PCLXL"}) + "MEMORY=" + std::to_string(st.memory) + "\r\n";
    } else if (category == "MEMORY") {
        body = "TOTAL=" + std::to_string(st.memory) + "\r\nLARGEST=" + std::to_string(st.memory) + "\r\n";
    } else if (category == "PAGECOUNT") {
        body = "PAGECOUNT=" + std::to_string(st.pageCount) + "\r\n";
    } else if (category == "ORVTRAYS") {
        for (const auto& t : st.trays) {
            body += Word(t.name) + " PAPER=" + Word(t.paper) + " MEDIATYPE=" + Word(t.media);
            // Holds pointers to avoid copying the strings. Empty attributes are left out below, so
            // a tray with only a color set adds just COLOR= to its line.
            const std::pair<const char*, const std::string*> extra[] = {{"ORIENTATION", &t.orientation},
                                                                        {"WEIGHT", &t.weight},
                                                                        {"COLOR", &t.color},
                                                                        {"PUNCHED", &t.punched}};
            for (const auto& [name, value] : extra)
                if (!value->empty())
                    body += std::string(" ") + name + "=" + Word(*value);
            body += "\r\n";
        }
    } else if (category == "ORVPROFILES") {
        // An empty class is reported as PRTR and an empty space as CMYK.
        for (const auto& f : st.profiles)
            body += "\"" + Word(f.name) +
                    "\" CLASS=" + (f.deviceClass.empty() ? std::string("PRTR") : Word(f.deviceClass)) +
                    " SPACE=" + (f.space.empty() ? std::string("CMYK") : Word(f.space)) + "\r\n";
    } else if (category == "ORVSUPPLIES") {
        for (const auto& s : st.supplies)
            body += "\"" + Word(s.name) + "\" LEVEL=" + std::to_string(s.level) + " STATE=" + Word(s.state) +
                    "\r\n";
    } else {
        // An unknown category still gets the echo and the form feed, so the client is not left
        // waiting.
        body = "?\r\n";
    }
    return echo + body + "\f";
}

Device::Device(Options options) : options_(std::move(options)) {}

// A std::thread that is still joinable ends the program when destroyed, so the threads have to be
// joined first.
Device::~Device() {
    Stop();
}

// Checks the options, prepares the folder, then opens the socket and the pipe. The thread starts
// last, when the descriptors and the port it depends on are set.
bool Device::Start(std::string* error) {
    // Callers build the message before this runs, so the close here cannot disturb the errno text
    // in it.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        if (listenFd_ >= 0)
            ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    if (!IsLoopback(options_.host))
        return fail("the emulated printer serves loopback addresses only, not " + options_.host);
    // Port 0 is allowed: the system then picks a free one, which is read back after listen.
    if (options_.port < 0 || options_.port > 65535)
        return fail("no such port");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(options_.folder) / "jobs", ec);
    if (ec)
        return fail("cannot make " + options_.folder + ": " + ec.message());
    // Jobs already kept stay; numbering goes on after them.
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(options_.folder) / "jobs", ec))
        if (e.path().extension() == ".prn")
            jobs_.push_back(e.path().string());
    // Directory order is unspecified; with the zero-padded names KeepJob gives, sorting restores
    // the order of the numbers.
    std::sort(jobs_.begin(), jobs_.end());
    // Large enough for either address family. The inet_pton calls below repeat a conversion that
    // IsLoopback has already seen succeed.
    sockaddr_storage addr{};
    socklen_t len = 0;
    int family = options_.host.find(':') == std::string::npos ? AF_INET : AF_INET6;
    if (family == AF_INET) {
        auto& a = reinterpret_cast<sockaddr_in&>(addr);
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(options_.port));
        ::inet_pton(AF_INET, options_.host.c_str(), &a.sin_addr);
        len = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in6&>(addr);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(options_.port));
        ::inet_pton(AF_INET6, options_.host.c_str(), &a.sin6_addr);
        len = sizeof a;
    }
    listenFd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a restarted emulator bind its port while old connections still linger in
    // TIME_WAIT.
    int one = 1;
    if (listenFd_ < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0)
        return fail(std::string("cannot listen on ") + options_.host + ":" + std::to_string(options_.port) +
                    ": " + std::strerror(errno));
    if (::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return fail(std::string("listen: ") + std::strerror(errno));
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(addr).sin_port
                                    : reinterpret_cast<sockaddr_in6&>(addr).sin6_port);
    // Each poll in this class also watches the read end, so one byte written by Stop interrupts
    // them all.
    if (::pipe2(wakeFd_, O_CLOEXEC) != 0)
        return fail("pipe");
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// The order matters: set the flag, wake the polls, end the accept thread, then the connections,
// and close the descriptors last. A second call returns at once.
void Device::Stop() {
    if (stopping_.exchange(true))
        return;
    if (wakeFd_[1] >= 0) {
        // Nobody reads this byte, so the pipe stays readable for every thread that polls it now or
        // later.
        char c = 1;
        (void)!::write(wakeFd_[1], &c, 1);
    }
    // Only the accept thread adds workers, so once it has ended the list can be walked without a
    // lock.
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::unique_lock g(lock_);
        changed_.wait(g, [this] { return active_ == 0; });
    }
    // The count drops shortly before a thread returns, so the join is still needed.
    for (auto& w : workers_)
        w.thread.join();
    workers_.clear();
    // Workers poll the wake pipe, so it may be closed only after they have ended.
    for (int* fd : {&listenFd_, &wakeFd_[0], &wakeFd_[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

void Device::AcceptLoop() {
    while (!stopping_) {
        {
            // At most maxConnections at once; the others wait in the listen queue.
            std::unique_lock g(lock_);
            // Stop does not signal this condition, so the 200 ms limit is what lets a full server
            // notice the flag.
            changed_.wait_for(g, std::chrono::milliseconds(200),
                              [this] { return active_ < options_.maxConnections || stopping_; });
            if (active_ >= options_.maxConnections)
                continue;
        }
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        int n = ::poll(p, 2, 1000);
        // Timeout, error and wake-up all lead back to the loop condition, which checks the flag.
        if (n <= 0 || (p[1].revents & POLLIN))
            continue;
        int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        unsigned number = 0;
        {
            std::lock_guard g(lock_);
            // Counted before the thread exists, so neither the limit nor the wait in Stop can miss
            // a connection just accepted.
            ++active_;
            number = ++connections_;
        }
        // Connections that ended are joined here; the rest by Stop.
        for (auto it = workers_.begin(); it != workers_.end();)
            if (it->done->load()) {
                // The flag is set near the end of the thread, so this join hardly waits.
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        // Shared by the thread and its list entry, so the flag lives as long as either needs it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, c, number, done] {
                                Serve(c, number);
                                ::close(c);
                                std::lock_guard g(lock_);
                                // The socket is closed by now, so the count never falls below the
                                // number of connections still open.
                                --active_;
                                done->store(true);
                                changed_.notify_all();
                            }),
                            done});
    }
}

// Called for each query, so an edited state file takes effect with the next command. Without a
// file the defaults of State apply.
State Device::LoadState() const {
    std::ifstream in(std::filesystem::path(options_.folder) / "state", std::ios::binary);
    if (!in)
        return State{};
    std::string text;
    text.resize(kMaxStateBytes);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Shrinks the buffer to the bytes really read; a file shorter than the limit is the normal
    // case.
    text.resize(static_cast<size_t>(in.gcount()));
    return ParseState(text);
}

// Word keeps 80 bytes, so longer commands are logged cut off. Connection 3 asking for its ID gives
// "3 @PJL INFO ID". Holding the lock across the file write keeps the log in the same order as the
// list.
void Device::LogRequest(unsigned connection, const std::string& line) {
    std::string entry = std::to_string(connection) + " " + Word(line.substr(0, 200));
    std::lock_guard g(lock_);
    requests_.push_back(entry);
    std::ofstream log(std::filesystem::path(options_.folder) / "requests.log", std::ios::app);
    log << entry << "\n";
    changed_.notify_all();
}

// The lock spans numbering and renaming, so two jobs ending together cannot take the same number.
// With three jobs held, the next becomes 00004.prn. The rename stays within one folder, so the job
// appears under its final name in one step.
void Device::KeepJob(const std::string& incoming) {
    std::lock_guard g(lock_);
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.prn", jobs_.size() + 1);
    auto target = std::filesystem::path(options_.folder) / "jobs" / name;
    std::error_code ec;
    std::filesystem::rename(incoming, target, ec);
    if (!ec)
        jobs_.push_back(target.string());
    changed_.notify_all();
}

// Spools each byte received within the size limit to a temporary file while process reads the same
// bytes for commands. Whether that file becomes a job or is removed is decided at the end.
void Device::Serve(int fd, unsigned connection) {
    // The name does not end in .prn, so Start does not take a leftover for a job.
    auto incoming =
        std::filesystem::path(options_.folder) / "jobs" / (".incoming-" + std::to_string(connection));
    std::ofstream out(incoming, std::ios::binary | std::ios::trunc);
    // isJob says the file is worth keeping, pdl that the bytes up to the next UEL are print data,
    // and closed that process asked to end the connection.
    bool isJob = false, pdl = false, closed = false;
    uint64_t total = 0;
    std::string work;
    // send may take only part of the bytes, so the loop goes on from where it stopped. The idle
    // limit applies to each wait, not to the whole reply.
    auto send = [&](const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            pollfd p[2] = {{fd, POLLOUT, 0}, {wakeFd_[0], POLLIN, 0}};
            if (::poll(p, 2, options_.idleMs) <= 0 || (p[1].revents & POLLIN))
                return false;
            // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that
            // would end the process.
            ssize_t k = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            done += static_cast<size_t>(k);
        }
        return true;
    };
    auto query = [&](const std::string& line) {
        // Logged before the response mode is looked at, so unanswered queries count as requests
        // too.
        LogRequest(connection, line);
        State st = LoadState();
        switch (st.response) {
        case Response::Silent:
            // True keeps the connection open: the client gets no bytes and has to run into its own
            // timeout.
            return true;
        case Response::Close:
            return false;
        case Response::Garbage:
            static const char kGarbage[] = "\x01\x02\x7F#### no answer here ####\x80\x81\xFE";
            return send(std::string(kGarbage, sizeof kGarbage - 1));
        case Response::Endless: {
            std::string junk(4096, 'Z');
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.endlessMs);
            // Ends after endlessMs, on shutdown or when the client leaves; the connection is
            // closed in each case.
            while (std::chrono::steady_clock::now() < end && !stopping_)
                if (!send(junk))
                    return false;
            return false;
        }
        default: {
            std::string a = Answer(st, line);
            return a.empty() || send(a);
        }
        }
    };
    // Takes the command lines out of the bytes received; false when the connection is to end.
    auto process = [&]() {
        // Each pass removes one piece from the front of the buffer. Returning true means that what
        // is left needs more bytes from the next receive.
        while (true) {
            if (pdl) {
                size_t u = work.find(kUel);
                if (u == std::string::npos) {
                    // Keeps the last nine bytes, since a UEL may be split between two receives;
                    // the rest was searched already and is in the file. This also keeps the buffer
                    // small during large jobs.
                    if (work.size() > kUel.size())
                        work.erase(0, work.size() - kUel.size());
                    return true;
                }
                work.erase(0, u + kUel.size());
                pdl = false;
                continue;
            }
            while (work.compare(0, kUel.size(), kUel) == 0)
                work.erase(0, kUel.size());
            // A partial UEL at the front could still be completed, so nothing is decided yet.
            if (work.empty() || (work.size() < kUel.size() && kUel.compare(0, work.size(), work) == 0))
                return true;
            size_t nl = work.find('\n');
            if (nl == std::string::npos) {
                // Compares as many characters as have arrived, up to four: "@P" may still become a
                // command and waits, while "%!" cannot and is taken as data at once.
                if (work.size() > kMaxLine ||
                    Upper(work.substr(0, std::min<size_t>(work.size(), 4))) !=
                        std::string("@PJL").substr(0, std::min<size_t>(work.size(), 4))) {
                    // Not a command: the rest is printer language data.
                    isJob = true;
                    pdl = true;
                    continue;
                }
                return true;
            }
            std::string line = Trim(work.substr(0, nl));
            work.erase(0, nl + 1);
            if (line.empty())
                continue;
            std::string up = Upper(line);
            if (up.compare(0, 4, "@PJL") != 0) {
                isJob = true;
                pdl = true;
                continue;
            }
            std::istringstream ws(up);
            std::string pjl, verb;
            ws >> pjl >> verb;
            if (verb == "ENTER") {
                isJob = true;
                pdl = true;
            } else if (verb == "JOB") {
                // Marks the connection as a job but stays in command mode, because more PJL lines
                // may follow before ENTER.
                isJob = true;
            } else if (verb == "INFO" || verb == "FSDIRLIST" || verb == "ECHO") {
                if (!query(line))
                    return false;
            }
        }
    };
    char buf[65536];
    while (!stopping_ && !closed) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        int n = ::poll(p, 2, options_.idleMs);
        // Silence for idleMs or a shutdown ends the loop, not the job: what has arrived so far is
        // still kept below.
        if (n <= 0 || (p[1].revents & POLLIN))
            break;
        ssize_t k = ::recv(fd, buf, sizeof buf, 0);
        if (k <= 0)
            break;
        total += static_cast<uint64_t>(k);
        // Checked before writing, so the file never grows beyond the limit.
        if (total > options_.maxJobBytes) {
            isJob = false; // too large: the job is refused
            break;
        }
        out.write(buf, k);
        work.append(buf, static_cast<size_t>(k));
        if (!process())
            closed = true;
    }
    // Closing flushes the stream, so the file is written out before KeepJob renames and announces
    // it.
    out.close();
    std::error_code ec;
    // A connection that only asked questions leaves no file behind.
    if (isJob && total <= options_.maxJobBytes)
        KeepJob(incoming.string());
    else
        std::filesystem::remove(incoming, ec);
}

std::vector<std::string> Device::Requests() const {
    // Returns a copy made under the lock, because connection threads may append at the same time.
    std::lock_guard g(lock_);
    return requests_;
}

std::vector<std::string> Device::Jobs() const {
    std::lock_guard g(lock_);
    return jobs_;
}

bool Device::WaitForJobs(size_t count, int timeoutMs) const {
    std::unique_lock g(lock_);
    // Jobs that Start found on disk count as well, so a caller should add the number already
    // there. False means the time ran out.
    return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return jobs_.size() >= count; });
}

bool Device::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock g(lock_);
    // A request is logged before its answer is sent, so true does not mean the client has the
    // reply.
    return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

} // namespace q8450n
