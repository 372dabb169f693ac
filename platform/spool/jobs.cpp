// Jobs: spooling with StartDocPrinter/WritePrinter/EndDocPrinter, the queue functions, and the delivery
// of a finished job by its port (a file, or a raw TCP stream to the port's address).
//
// A job is two files of the spool folder: "<id>.SPL" with its bytes and "<id>.SHD", a text header of
// "key=value" lines. Job ids come from the counter file "NEXTJOB" under the folder's lock, so several
// processes share one queue. A job whose delivery fails stays queued with JOB_STATUS_ERROR and its bytes.
#include "store.hpp"

#include <winplat/hooks.hpp>
#include <winplat/machine.hpp>
#include <winplat/spooler.hpp>
#include <winplat/text.hpp>

#include <winddiui.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winplat::spool {
namespace {

constexpr DWORD kErrorNoStartDoc = 3003; // ERROR_SPL_NO_STARTDOC
// The limit holds for one address. SendRaw tries the addresses of a host in turn, so a name with
// two silent addresses can take 20 seconds to fail.
constexpr int kConnectTimeoutMs = 10000;
// The limit holds for one wait for room in the socket's buffer, not for the whole job. A slow
// printer that keeps taking bytes does not run into it.
constexpr int kSendTimeoutMs = 30000;

// Guards g_writeHook, and WritePrinter also holds it while the hook runs. A hook must therefore
// not call SetWriteHook or WritePrinter on its own thread, because this mutex is not recursive.
std::mutex g_hookMutex;
WriteHook g_writeHook;

// The in-memory form of a header file. The size stays 0 until EndDocPrinter measures the spool
// file, submitted is a FILETIME count in UTC, and status is a set of JOB_STATUS_ bits.
struct JobRecord {
    DWORD id = 0;
    std::u16string printer, user, sid, machine, document, datatype, outputFile, statusText;
    DWORD status = 0, priority = 1, pages = 0;
    uint64_t size = 0;
    int64_t submitted = 0;
    std::vector<BYTE> devmode;
};

std::string SpoolDir() {
    // The folder found for a machine is kept while it is there: one look instead of one per component.
    static std::mutex mutex;
    static std::string root, found;
    struct stat st;
    {
        std::lock_guard lock(mutex);
        if (!found.empty() && root == RootDir() &&
            (SpoolFolderLook::Checked() || (::stat(found.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))) {
            SpoolFolderLook::Seen();
            return found;
        }
    }
    auto host = HostPath(kSpoolDirectory);
    std::string dir = host ? *host : RootDir() + "/c/Windows/System32/spool/PRINTERS";
    if (::stat(dir.c_str(), &st) != 0)
        MakeHostDirs(dir);
    std::lock_guard lock(mutex);
    root = RootDir();
    found = dir;
    SpoolFolderLook::Seen();
    return dir;
}

// Holds an exclusive flock on "spool.lock" for the life of the object. Each object opens the file
// anew, so two of them exclude each other even within one process, and a thread that already holds
// one would wait forever for a second. Functions that take the lock themselves, such as NextJobId
// and PurgeJobs, must be called without it.
class SpoolLock {
public:
    SpoolLock() : fd_(::open((SpoolDir() + "/spool.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        // A signal can interrupt the wait with EINTR, which does not mean that the lock was
        // obtained, so the call is repeated.
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    // Closing the descriptor releases the flock. The lock file itself stays in the folder for the
    // next user.
    ~SpoolLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SpoolLock(const SpoolLock&) = delete;
    SpoolLock& operator=(const SpoolLock&) = delete;

private:
    int fd_;
};

// Makes a text fit on one "key=value" line: "%" and control bytes become "%XX", so "50%" followed
// by a newline is stored as "50%25%0A". An "=" can stay as it is, because ReadJob splits at the
// first one, which belongs to the key.
std::string Escape(const std::u16string& s) {
    std::string in = Utf16ToUtf8(s), out;
    // The bytes must be unsigned: as signed values, the UTF-8 bytes from 0x80 up would be negative
    // and pass for control characters.
    for (unsigned char c : in) {
        if (c == '%' || c < 0x20) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Reverses Escape. Two characters that are not hexadecimal after a "%" make std::stoi throw, which
// ReadJob turns into a damaged header.
std::u16string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Two more characters must follow the "%". In "%0A" the test is 0 + 2 < 3 and holds; a "%"
        // nearer to the end is copied as plain text.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return Utf8ToUtf16(out);
}

std::string Hex(const std::vector<BYTE>& data) {
    std::string out;
    char buf[3];
    for (BYTE b : data) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

// Reads two digits per byte and ignores a single digit left at the end. As in Unescape, bad digits
// throw and are caught in ReadJob.
std::vector<BYTE> Unhex(const std::string& s) {
    std::vector<BYTE> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes the whole header to a temporary file and renames it into place, so a reader sees either
// the old header or the new one, never half of one. The callers hold SpoolLock, which keeps two
// savers of one job apart.
bool SaveJob(const JobRecord& j) {
    std::ostringstream o;
    o << "id=" << j.id << "\nprinter=" << Escape(j.printer) << "\nuser=" << Escape(j.user)
      << "\nsid=" << Escape(j.sid) << "\nmachine=" << Escape(j.machine) << "\ndocument=" << Escape(j.document)
      << "\ndatatype=" << Escape(j.datatype) << "\noutput=" << Escape(j.outputFile)
      << "\nstatus_text=" << Escape(j.statusText) << "\nstatus=" << j.status << "\npriority=" << j.priority
      << "\npages=" << j.pages << "\nsize=" << j.size << "\nsubmitted=" << j.submitted
      << "\ndevmode=" << Hex(j.devmode) << "\n";
    // The suffix after ".SHD" keeps Queue from taking the temporary file for a job.
    std::string file = SpoolHeaderPath(j.id), tmp = file + ".tmp." + std::to_string(::getpid());
    {
        // The block closes the stream before the rename, and the checked flush reports a failed
        // write while the old header is still in place.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << o.str();
        if (!out.flush())
            return false;
    }
    return ::rename(tmp.c_str(), file.c_str()) == 0;
}

bool ReadJob(const std::string& path, DWORD id, JobRecord& j);

// A job's header as last read, while its file is the one read (a header is replaced whole, by a rename).
struct KnownJob {
    // The file's identity and times as they were just before the read; LoadJob compares them with
    // the file of today.
    struct stat st {};
    // A failed read is remembered as well, so a damaged header is not parsed again until its file
    // changes.
    bool ok = false;
    JobRecord record;
};

// Looks up a job by its header file and leaves j alone when it returns false. A missing header
// means that the job is gone, which is how a cancellation, a purge or a removal from another
// process becomes visible to the callers.
bool LoadJob(DWORD id, JobRecord& j) {
    static std::mutex mutex;
    // The table is allocated once and not deleted, so it can still be used while static objects
    // are destroyed at process exit.
    static auto* known = new std::map<std::string, KnownJob>();
    // At most this many headers are kept; a full table starts again empty.
    constexpr size_t kLimit = 1024;
    const std::string path = SpoolHeaderPath(id);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    {
        std::lock_guard lock(mutex);
        auto it = known->find(path);
        // SaveJob puts a new file in place of the old one, so a replaced header shows up as
        // another inode, size or time. All five values must match before the kept record is used.
        if (it != known->end() && it->second.st.st_ino == st.st_ino && it->second.st.st_dev == st.st_dev &&
            it->second.st.st_size == st.st_size && it->second.st.st_mtim.tv_sec == st.st_mtim.tv_sec &&
            it->second.st.st_mtim.tv_nsec == st.st_mtim.tv_nsec) {
            if (it->second.ok)
                j = it->second.record;
            return it->second.ok;
        }
    }
    KnownJob read;
    // The stat is from before the read. If the header is replaced in between, the stored values do
    // not match the new file and the next call reads it again.
    read.st = st;
    read.ok = ReadJob(path, id, read.record);
    const bool ok = read.ok;
    if (ok)
        j = read.record;
    // Reading and parsing happened without the mutex, so a slow disk does not hold up lookups of
    // other jobs.
    std::lock_guard lock(mutex);
    if (known->size() >= kLimit)
        known->clear();
    (*known)[path] = std::move(read);
    return ok;
}

// Parses a header into a map and then converts the values. Missing text keys become empty texts,
// while a missing number makes the conversion throw. On failure j may be partly filled, which is
// why LoadJob passes a scratch record.
bool ReadJob(const std::string& path, DWORD id, JobRecord& j) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::map<std::string, std::string> v;
    std::string line;
    while (std::getline(in, line)) {
        // The first "=" ends the key; later ones belong to the value, for example in a document
        // named "a=b".
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            v[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // The header must carry the id of its own file name. This also refuses an empty file, where
    // the value is an empty text.
    if (v["id"] != std::to_string(id))
        return false;
    try {
        j.id = id;
        j.printer = Unescape(v["printer"]);
        j.user = Unescape(v["user"]);
        j.sid = Unescape(v["sid"]);
        j.machine = Unescape(v["machine"]);
        j.document = Unescape(v["document"]);
        j.datatype = Unescape(v["datatype"]);
        j.outputFile = Unescape(v["output"]);
        j.statusText = Unescape(v["status_text"]);
        j.status = static_cast<DWORD>(std::stoul(v["status"]));
        j.priority = static_cast<DWORD>(std::stoul(v["priority"]));
        j.pages = static_cast<DWORD>(std::stoul(v["pages"]));
        j.size = std::stoull(v["size"]);
        j.submitted = std::stoll(v["submitted"]);
        j.devmode = Unhex(v["devmode"]);
    } catch (const std::exception&) {
        return false; // a damaged header is not a job
    }
    return true;
}

// The header goes first, because it is what makes the files a job: once it is gone, Queue and
// LoadJob no longer find the job. Failures are ignored, so files that are already missing do no
// harm.
void RemoveJobFiles(DWORD id) {
    ::unlink(SpoolHeaderPath(id).c_str());
    ::unlink(SpoolFilePath(id).c_str());
}

// The queue of a printer (all printers when empty), in submission order.
std::vector<JobRecord> Queue(const std::u16string& printer) {
    std::vector<DWORD> ids;
    if (DIR* d = ::opendir(SpoolDir().c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            // Accepts one to five digits followed by ".SHD". In "00012.SHD" the length is 9 and
            // the first character that is no digit is at index 5, which equals 9 - 4, so the id is
            // 12. Five digits cannot overflow std::stoul.
            if (n.size() > 4 && n.size() <= 9 && n.compare(n.size() - 4, 4, ".SHD") == 0 &&
                n.find_first_not_of("0123456789") == n.size() - 4)
                ids.push_back(static_cast<DWORD>(std::stoul(n.substr(0, n.size() - 4))));
        }
        ::closedir(d);
    }
    // readdir returns names in no fixed order. The order made here also defines the positions that
    // GetJobW and EnumJobsW report.
    std::sort(ids.begin(), ids.end());
    std::vector<JobRecord> jobs;
    for (DWORD id : ids) {
        JobRecord j;
        // A job removed between the directory listing and this read fails to load and is left out.
        if (LoadJob(id, j) && (printer.empty() || EqualsNoCase(j.printer, printer)))
            jobs.push_back(std::move(j));
    }
    return jobs;
}

// Takes the lock itself, so the caller must not hold it. The counter file stores the id to try
// next, and it is moved on before the lock is released, so another process cannot be given the
// same id before the caller has written its header.
DWORD NextJobId() {
    SpoolLock lock;
    std::string file = SpoolDir() + "/NEXTJOB";
    DWORD id = 0;
    {
        std::ifstream in(file);
        in >> id;
    }
    // A missing, empty or unreadable counter gives 0, and an overflowing one gives a huge value;
    // both start again at 1. The upper limit keeps ids within the five digits that Queue accepts.
    if (id == 0 || id > 99999)
        id = 1;
    // Skip ids still in use by queued jobs.
    for (int guard = 0; guard < 100000 && ::access(SpoolHeaderPath(id).c_str(), F_OK) == 0; ++guard)
        id = id >= 99999 ? 1 : id + 1;
    // Stores the id after the one handed out, for example 13 after 12, and 1 after 99999.
    std::ofstream(file, std::ios::trunc) << (id >= 99999 ? 1 : id + 1) << "\n";
    return id;
}

// Splits the 64-bit time into the two halves of a FILETIME. The shift is done on the unsigned
// value so that no sign bits move in. The result starts as zeros, in case the conversion fails.
SYSTEMTIME ToSystemTime(int64_t t) {
    FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(static_cast<uint64_t>(t) >> 32)};
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

std::u16string MachineName() {
    return u"\\\\" + CurrentIdentity().computerName;
}

// Writes one JOB_INFO structure at offset at of the image. The position counts from 1 within the
// printer's queue and is passed in, because a record does not know its place.
void FillJob(Image& img, size_t at, DWORD level, const JobRecord& j, DWORD position) {
    // No status text becomes a null pStatus, which tells Windows programs to go by the Status bits
    // instead.
    const std::u16string* status = j.statusText.empty() ? nullptr : &j.statusText;
    SYSTEMTIME st = ToSystemTime(j.submitted);
    if (level == 1) {
        using R = JOB_INFO_1W;
        img.Dword(at + offsetof(R, JobId), j.id);
        img.Text(at + offsetof(R, pPrinterName), j.printer);
        img.Text(at + offsetof(R, pMachineName), j.machine);
        img.Text(at + offsetof(R, pUserName), j.user);
        img.Text(at + offsetof(R, pDocument), j.document);
        img.Text(at + offsetof(R, pDatatype), j.datatype);
        img.String(at + offsetof(R, pStatus), status);
        img.Dword(at + offsetof(R, Status), j.status);
        img.Dword(at + offsetof(R, Priority), j.priority);
        img.Dword(at + offsetof(R, Position), position);
        img.Dword(at + offsetof(R, TotalPages), j.pages);
        img.Put(at + offsetof(R, Submitted), &st, sizeof st);
        return;
    }
    using R = JOB_INFO_2W;
    // The driver name is not part of the job: it is read from the printer as it is now, and is
    // empty when the printer no longer exists.
    auto printer = LoadPrinter(j.printer);
    std::u16string driver = printer ? printer->driver : std::u16string();
    img.Dword(at + offsetof(R, JobId), j.id);
    img.Text(at + offsetof(R, pPrinterName), j.printer);
    img.Text(at + offsetof(R, pMachineName), j.machine);
    img.Text(at + offsetof(R, pUserName), j.user);
    img.Text(at + offsetof(R, pDocument), j.document);
    img.Text(at + offsetof(R, pNotifyName), j.user);
    img.Text(at + offsetof(R, pDatatype), j.datatype);
    img.Text(at + offsetof(R, pPrintProcessor), u"winprint");
    img.Text(at + offsetof(R, pParameters), u"");
    img.Text(at + offsetof(R, pDriverName), driver);
    img.Block(at + offsetof(R, pDevMode), j.devmode);
    img.String(at + offsetof(R, pStatus), status);
    img.Dword(at + offsetof(R, Status), j.status);
    img.Dword(at + offsetof(R, Priority), j.priority);
    img.Dword(at + offsetof(R, Position), position);
    img.Dword(at + offsetof(R, TotalPages), j.pages);
    // The structure has 32 bits for the size. A job of 5 GiB is reported as 0xFFFFFFFF; a plain
    // cast would keep the low bits and claim 1 GiB.
    img.Dword(at + offsetof(R, Size), static_cast<DWORD>(std::min<uint64_t>(j.size, 0xFFFFFFFFu)));
    img.Put(at + offsetof(R, Submitted), &st, sizeof st);
}

// Returns false so that a check can set the error and leave in one statement. Functions that
// return a job id write "Fail(...), 0" instead.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Gives the common network failures their own Win32 codes. ETIMEDOUT comes from ConnectWithin and
// SendAll when their waits run out, as well as from the system.
DWORD SocketError(int err) {
    switch (err) {
    case ECONNREFUSED:
        return ERROR_CONNECTION_REFUSED;
    case ETIMEDOUT:
        return ERROR_SEM_TIMEOUT;
    case ENETUNREACH:
    case EHOSTUNREACH:
        return ERROR_BAD_NETPATH;
    default:
        return ErrorFromErrno(err);
    }
}

// Connects without blocking so that the wait can be limited. It returns the connected descriptor,
// which stays non-blocking and belongs to the caller, or -1 with err set.
int ConnectWithin(const addrinfo* a, int timeoutMs, int& err) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
        // EINPROGRESS means that the connection is still being made; other errors are final.
        if (errno != EINPROGRESS) {
            err = errno;
            ::close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int n = ::poll(&p, 1, timeoutMs);
        int soError = 0;
        socklen_t len = sizeof soError;
        // A socket also becomes writable when the connection attempt has failed, so SO_ERROR must
        // be read to learn the result.
        if (n <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
            // No event at all is a timeout; otherwise the socket's own error is preferred to that
            // of the failed call.
            err = n == 0 ? ETIMEDOUT : (soError ? soError : errno);
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Sends all n bytes, however few the socket takes at a time. It expects the non-blocking socket of
// ConnectWithin: a full buffer gives EAGAIN, and the wait in poll then sets the limit.
bool SendAll(int fd, const char* data, size_t n, int& err) {
    while (n) {
        // MSG_NOSIGNAL makes a connection closed by the printer an EPIPE error here instead of a
        // SIGPIPE that would end the process.
        ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
        if (k > 0) {
            data += k;
            n -= static_cast<size_t>(k);
            continue;
        }
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, kSendTimeoutMs) <= 0) {
                err = ETIMEDOUT;
                return false;
            }
            continue;
        }
        err = errno;
        return false;
    }
    return true;
}

// Sends a spool file as a raw stream to host:port; 0 or the Win32 error.
DWORD SendRaw(const std::u16string& host, DWORD port, const std::string& spoolFile, std::u16string& why) {
    addrinfo hints{};
    // Both IPv4 and IPv6 addresses are accepted.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string host8 = Utf16ToUtf8(host), port8 = std::to_string(port);
    if (::getaddrinfo(host8.c_str(), port8.c_str(), &hints, &list) != 0 || !list) {
        why = u"cannot resolve the address " + host;
        return ERROR_BAD_NETPATH;
    }
    int fd = -1, err = 0;
    // Takes the first address that connects. When none does, err holds the failure of the last one
    // tried, and that is the one reported.
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next)
        fd = ConnectWithin(a, kConnectTimeoutMs, err);
    ::freeaddrinfo(list);
    if (fd < 0) {
        why = u"cannot connect to " + host + u":" + Utf8ToUtf16(port8);
        return SocketError(err);
    }
    int in = ::open(spoolFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ::close(fd);
        why = u"the spool file is missing";
        return ERROR_SPOOL_FILE_NOT_FOUND;
    }
    // The file is streamed in blocks of 64 KiB, so the memory used does not depend on the size of
    // the job.
    char buf[65536];
    bool ok = true;
    while (ok) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A read of 0 bytes is the normal end of the file. The errno saved next matters only
            // after a negative result.
            ok = n == 0;
            err = errno;
            break;
        }
        ok = SendAll(fd, buf, static_cast<size_t>(n), err);
    }
    ::close(in);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    if (!ok) {
        why = u"sending to " + host + u":" + Utf8ToUtf16(port8) + u" failed";
        return SocketError(err);
    }
    // Success means that the whole file was handed to the socket. No answer is read from the
    // printer, so nothing is known about the paper.
    return ERROR_SUCCESS;
}

// Copies the spool file to an open descriptor; 0 or the errno of the failure.
int CopyInto(int in, int out) {
    char block[65536];
    for (;;) {
        ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        // write may take part of a block, as pipes and devices do, so the rest is offered again
        // from the offset done.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, block + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A write that takes nothing without an error is reported as EIO; trying again could
            // loop forever.
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
    }
}

// Writes a job's bytes to a file as Windows does. A regular file (or none yet) is written whole to a
// temporary file beside it that is then renamed over it, so a failed copy leaves the old file. Anything
// else is written into, never replaced: a symbolic link writes its target, a pipe its reader (one that
// nobody reads fails at once), a device the device. A folder cannot take a job.
// handOver: the spool file is removed once the job is delivered, so a regular file may become it (a second
// name of the same bytes, no copy made) where the file system allows; otherwise the bytes are copied.
DWORD CopyToFile(const std::string& spoolFile, const std::string& target, std::u16string& why,
                 bool handOver) {
    int in = ::open(spoolFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        why = u"the spool file is missing";
        return ERROR_SPOOL_FILE_NOT_FOUND;
    }
    auto failed = [&](DWORD error) {
        ::close(in);
        why = u"cannot write " + Utf8ToUtf16(target);
        return error;
    };
    struct stat link {
    }, st{};
    bool exists = ::lstat(target.c_str(), &link) == 0;
    bool resolved = exists && ::stat(target.c_str(), &st) == 0;
    if (resolved && S_ISDIR(st.st_mode))
        return failed(ERROR_ACCESS_DENIED);
    if (exists && !S_ISREG(link.st_mode)) {
        // Opened without waiting: a pipe without a reader answers ENXIO instead of blocking the spooler.
        bool regular = resolved && S_ISREG(st.st_mode);
        int out = ::open(target.c_str(),
                         O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (regular ? O_TRUNC : 0) |
                             (resolved ? 0 : O_CREAT),
                         0644);
        if (out < 0)
            return failed(errno == ENXIO ? ERROR_PIPE_NOT_CONNECTED : ErrorFromErrno(errno));
        int flags = ::fcntl(out, F_GETFL);
        if (flags >= 0)
            ::fcntl(out, F_SETFL, flags & ~O_NONBLOCK);
        int err = CopyInto(in, out);
        if (::close(out) != 0 && err == 0 && regular)
            err = errno;
        if (err != 0)
            return failed(err == EPIPE ? ERROR_NO_DATA : ERROR_WRITE_FAULT);
        ::close(in);
        return ERROR_SUCCESS;
    }
    std::string tmp = target + ".tmp." + std::to_string(::getpid());
    // The temporary file, whole, takes the target's name; on failure it is removed. A file already there is
    // traded with it in one step and then removed: a plain rename over a file makes some file systems (ext4)
    // write the new file's bytes out before the rename returns, which costs a large job tens of milliseconds.
    auto renameOver = [&] {
        if (exists && ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlink(tmp.c_str()); // the replaced file
            ::close(in);
            return static_cast<DWORD>(ERROR_SUCCESS);
        }
        if (::rename(tmp.c_str(), target.c_str()) != 0) {
            int renameErr = errno;
            ::unlink(tmp.c_str());
            return failed(ErrorFromErrno(renameErr));
        }
        ::close(in);
        return static_cast<DWORD>(ERROR_SUCCESS);
    };
    if (handOver && ::link(spoolFile.c_str(), tmp.c_str()) == 0)
        return renameOver();
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return failed(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    int err = CopyInto(in, out);
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return failed(ERROR_WRITE_FAULT);
    }
    return renameOver();
}

// The host file of a job's output path: the path made full against the process's current directory (in
// the machine), and refused on drive Z: (the host's folders) unless the machine allows host outputs.
std::optional<std::string> OutputHostPath(const std::u16string& windowsPath, std::u16string& why,
                                          DWORD& error) {
    std::u16string full = FullWindowsPath(windowsPath);
    // The drive is tested on the full path, so a relative name is covered too: "a.prn" with the
    // current directory "Z:\out" is refused. A lower-case "z:" folds to the same letter.
    if (full.size() >= 2 && full[1] == u':' && FoldCase(full[0]) == u'Z' && !CurrentIdentity().hostOutputs) {
        why = u"the output " + full + u" is on the host drive Z:, which job outputs do not reach";
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    auto host = HostPath(full);
    if (!host) {
        why = u"bad output path " + windowsPath;
        error = ERROR_INVALID_NAME;
    }
    return host;
}

// Tells a port named by a file path, such as "C:\out.prn" or "\\server\share", from a device name.
// "LPT1:" has no colon at index 1, and "C:" alone is too short.
bool LooksLikePath(const std::u16string& name) {
    return (name.size() > 2 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/')) ||
           (name.size() > 2 && name[0] == u'\\' && name[1] == u'\\');
}

// With PRINTER_ATTRIBUTE_ENABLE_DEVQ the driver's DevQueryPrintEx decides whether a finished job can print
// as its DEVMODE asks; true (and the driver's reason) when it cannot. A driver without the export prints.
bool IsHeldByDriver(HANDLE hPrinter, const JobRecord& j, std::u16string& reason) {
    auto printer = LoadPrinter(j.printer);
    if (!printer || !(printer->attributes & PRINTER_ATTRIBUTE_ENABLE_DEVQ))
        return false;
    auto driver = LoadDriver(printer->driver);
    if (!driver)
        return false;
    // The driver gets a writable pointer, so it is given a copy and the job's own DEVMODE stays as
    // it was spooled.
    std::vector<BYTE> devmode = j.devmode;
    WCHAR text[256] = {};
    DEVQUERYPRINT_INFO info{};
    info.cbSize = sizeof(info);
    info.Level = 1;
    info.hPrinter = hPrinter;
    info.pDevMode = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
    info.pszErrorStr = text;
    info.cchErrorStr = 256;
    // Starts as TRUE, so a call that never reaches the export leaves the job printable.
    BOOL ok = TRUE;
    CallConfigExport(*driver, "DevQueryPrintEx",
                     [&](void* fn) { ok = reinterpret_cast<PFN_DevQueryPrintEx>(fn)(&info); });
    if (ok)
        return false;
    // Ends the text even if the driver filled all 256 characters.
    text[255] = 0;
    reason = text;
    return true;
}

// Delivers a finished job where its port (or its document's output file) says.
DWORD Deliver(const JobRecord& j, std::u16string& why) {
    std::string spool = SpoolFilePath(j.id);
    auto printer = LoadPrinter(j.printer);
    // A printer that keeps its printed jobs keeps their spool files: the output is then a copy of its own.
    bool handOver = !printer || !(printer->attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
    auto file = [&](const std::u16string& windowsPath) -> DWORD {
        DWORD error = ERROR_SUCCESS;
        auto host = OutputHostPath(windowsPath, why, error);
        return host ? CopyToFile(spool, *host, why, handOver) : error;
    };
    if (!j.outputFile.empty())
        return file(j.outputFile);
    if (!printer) {
        why = u"the printer is gone";
        return ERROR_INVALID_PRINTER_NAME;
    }
    auto port = FindPort(printer->port);
    if (!port) {
        why = u"unknown port " + printer->port;
        return ERROR_UNKNOWN_PORT;
    }
    if (port->tcp)
        return SendRaw(port->host, port->portNumber, spool, why);
    if (EqualsNoCase(port->name, u"NUL:"))
        return ERROR_SUCCESS;
    if (EqualsNoCase(port->name, u"FILE:")) {
        why = u"FILE: needs an output file";
        return ERROR_INVALID_PARAMETER;
    }
    if (LooksLikePath(port->name))
        return file(port->name);
    // Device ports (LPT1:, COM1:, ...) are files of the machine's device folder.
    std::string dev = RootDir() + "/devices";
    ::mkdir(dev.c_str(), 0755);
    std::string name = Utf16ToUtf8(port->name);
    name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        why = u"bad port name " + port->name;
        return ERROR_INVALID_NAME;
    }
    return CopyToFile(spool, dev + "/" + name, why, handOver);
}

// The handle's job, checked to be still queued.
bool ActiveJob(const std::shared_ptr<PrinterHandle>& h, JobRecord& j) {
    // The handle forgets a job that is gone, so the first call after a cancellation fails with
    // ERROR_PRINT_CANCELLED and later ones with kErrorNoStartDoc, until a new document is started.
    if (!h->job)
        return Fail(kErrorNoStartDoc);
    if (!LoadJob(h->job, j) || (j.status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED))) {
        h->job = 0;
        return Fail(ERROR_PRINT_CANCELLED);
    }
    return true;
}

} // namespace

// Can be called again without effect: the descriptor is set to -1, so a number that the system has
// since given to another file is not closed by mistake.
void SpoolFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace {

FileStamp StampOfStat(const struct stat& st) {
    FileStamp f;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = static_cast<uint64_t>(st.st_size);
    f.modifiedSeconds = st.st_mtim.tv_sec;
    f.modifiedNanoseconds = st.st_mtim.tv_nsec;
    f.changedSeconds = st.st_ctim.tv_sec;
    f.changedNanoseconds = st.st_ctim.tv_nsec;
    return f;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return StampOfStat(st);
}

// The handle's job for WritePrinter: still queued when its header is the one last found queued, otherwise
// read again (cancelled, deleted or removed by anyone, in any process, it fails as ActiveJob does).
bool WritingJob(const std::shared_ptr<PrinterHandle>& h, DWORD& id) {
    if (!h->job)
        return Fail(kErrorNoStartDoc);
    // A header is only ever replaced by a rename or removed, either of which unlinks the file held open, or
    // rewritten, which changes its stamp: a linked header of the same stamp is the one found queued.
    if (h->jobStamp && h->jobHeaderFile.Get() >= 0) {
        struct stat st {};
        if (::fstat(h->jobHeaderFile.Get(), &st) == 0 && st.st_nlink > 0 && StampOfStat(st) == *h->jobStamp) {
            id = h->job;
            return true;
        }
        h->jobHeaderFile.Close();
    }
    auto stamp = StampOf(h->jobHeader);
    if (!stamp || !h->jobStamp || *stamp != *h->jobStamp) {
        h->jobStamp.reset();
        JobRecord j;
        if (!ActiveJob(h, j)) {
            h->jobFile.Close();
            h->jobHeaderFile.Close();
            return false;
        }
        // Taken before the read: a header replaced meanwhile differs from it and is read again next time.
        h->jobStamp = stamp;
    }
    // The header held open when it is still the file of that stamp.
    int fd = h->jobStamp ? ::open(h->jobHeader.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && StampOfStat(st) == *h->jobStamp)
        h->jobHeaderFile.Reset(fd);
    else if (fd >= 0)
        ::close(fd);
    id = h->job;
    return true;
}

// Administrators may change any job, other accounts just those submitted under their own SID. The
// comparison uses the SID stored in the header, not the user name.
bool MayManage(const JobRecord& j) {
    Account a = EffectiveAccount();
    return a.administrator || EqualsNoCase(a.sid, j.sid);
}

} // namespace

// The five-digit form, "/00012.SPL" for job 12, is shared with SpoolHeaderPath. Queue recognises
// jobs by it, so the three must change together.
std::string SpoolFilePath(DWORD jobId) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05u.SPL", jobId);
    return SpoolDir() + name;
}

std::string SpoolHeaderPath(DWORD jobId) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05u.SHD", jobId);
    return SpoolDir() + name;
}

// Waits for a hook call that is running in WritePrinter, so after the return the former hook is no
// longer in use. An empty hook turns hooking off.
void SetWriteHook(WriteHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_writeHook = std::move(hook);
}

// Includes held, failed and kept printed jobs, since their headers are still there. An empty name
// counts the jobs of all printers.
DWORD CountJobs(const std::u16string& printer) {
    return static_cast<DWORD>(Queue(printer).size());
}

// An empty name removes the jobs of all printers, because Queue reads it that way. A program still
// writing such a job learns of it at its next WritePrinter, when the header is missing.
bool PurgeJobs(const std::u16string& printer) {
    SpoolLock lock;
    for (auto& j : Queue(printer))
        RemoveJobFiles(j.id);
    return true;
}

} // namespace winplat::spool

using namespace winplat;
using namespace winplat::spool;

extern "C" {

DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    SpoolFolderLook look;
    auto h = PrinterOf(hPrinter);
    if (!h)
        return 0;
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL), 0;
    if (!pDocInfo)
        return Fail(ERROR_INVALID_PARAMETER), 0;
    if (!(h->granted & PRINTER_ACCESS_USE))
        return Fail(ERROR_ACCESS_DENIED), 0;
    if (h->job)
        return Fail(ERROR_INVALID_PRINTER_STATE), 0;
    auto* doc = reinterpret_cast<DOC_INFO_1W*>(pDocInfo);
    auto printer = LoadPrinter(h->printer);
    if (!printer)
        return Fail(ERROR_INVALID_PRINTER_NAME), 0;
    JobRecord j;
    j.datatype = doc->pDatatype && *doc->pDatatype ? std::u16string(doc->pDatatype)
                 : !h->datatype.empty()            ? h->datatype
                                                   : std::u16string(u"RAW");
    if (!EqualsNoCase(j.datatype, u"RAW") && !EqualsNoCase(j.datatype, u"RAW [FF appended]") &&
        !EqualsNoCase(j.datatype, u"RAW [FF auto]"))
        return Fail(ERROR_INVALID_DATATYPE), 0; // the bytes go to the port as they are
    // The output file is kept in full, made so against the caller's current directory when it has no drive.
    j.outputFile = View(doc->pOutputFile);
    if (j.outputFile.empty()) {
        auto port = FindPort(printer->port);
        if (port && EqualsNoCase(port->name, u"FILE:"))
            return Fail(ERROR_INVALID_PARAMETER), 0; // nobody here to ask for a file name
    } else {
        std::u16string why;
        DWORD error = ERROR_SUCCESS;
        if (!OutputHostPath(j.outputFile, why, error))
            return Fail(error), 0;
        j.outputFile = FullWindowsPath(j.outputFile);
    }
    Account user = EffectiveAccount();
    j.printer = printer->name;
    j.user = user.name;
    j.sid = user.sid;
    j.machine = MachineName();
    j.document = View(doc->pDocName);
    j.status = JOB_STATUS_SPOOLING;
    j.submitted = NowUtcFileTime();
    j.devmode = !h->devmode.empty() ? h->devmode : CurrentDevmodeFor(*printer, user);
    j.id = NextJobId();
    {
        SpoolLock lock;
        int fd = ::open(SpoolFilePath(j.id).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return Fail(ErrorFromErrno(errno)), 0;
        ::close(fd);
        if (!SaveJob(j)) {
            RemoveJobFiles(j.id);
            return Fail(ERROR_WRITE_FAULT), 0;
        }
    }
    h->job = j.id;
    h->inPage = false;
    h->jobHeader = SpoolHeaderPath(j.id);
    h->jobSpool = SpoolFilePath(j.id);
    h->jobStamp.reset();
    h->jobFile.Close();
    h->jobHeaderFile.Close();
    return j.id;
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
    SpoolFolderLook look;
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    JobRecord j;
    if (!ActiveJob(h, j))
        return FALSE;
    h->inPage = true;
    return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    SpoolFolderLook look;
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    SpoolLock lock;
    JobRecord j;
    if (!ActiveJob(h, j))
        return FALSE;
    if (!h->inPage)
        return Fail(ERROR_INVALID_PARAMETER);
    h->inPage = false;
    ++j.pages;
    return SaveJob(j) ? TRUE : Fail(ERROR_WRITE_FAULT);
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    // A null buffer is accepted when the length is 0.
    if (!pcWritten || (!pBuf && cbBuf))
        return Fail(ERROR_INVALID_PARAMETER);
    *pcWritten = 0;
    DWORD jobId = 0;
    if (!WritingJob(h, jobId))
        return FALSE;
    DWORD accept = cbBuf;
    {
        // The hook decides how much of the block is taken. If it answers 400 for a block of 1000,
        // 400 bytes are written and the call succeeds with 400 in pcWritten. No answer fails the
        // call with the hook's error, or ERROR_WRITE_FAULT if it set none.
        std::lock_guard lock(g_hookMutex);
        if (g_writeHook && cbBuf) {
            DWORD error = ERROR_WRITE_FAULT;
            auto answer = g_writeHook(jobId, cbBuf, &error);
            if (!answer)
                return Fail(error);
            accept = std::min(*answer, cbBuf);
        }
    }
    // An empty block, or a hook that takes nothing, succeeds with 0 bytes written.
    if (!accept)
        return TRUE;
    // Opened at the first write and kept for the rest of the job. Without O_CREAT, a job whose
    // files were removed is not brought back as a stray file; the failed open is reported as a
    // cancellation.
    if (h->jobFile.Get() < 0)
        h->jobFile.Reset(::open(h->jobSpool.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    int fd = h->jobFile.Get();
    if (fd < 0)
        return Fail(ERROR_PRINT_CANCELLED);
    const char* p = static_cast<const char*>(pBuf);
    DWORD done = 0;
    while (done < accept) {
        ssize_t n = ::write(fd, p + done, accept - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Taken before fstat and ftruncate, which may change errno.
            DWORD err = ErrorFromErrno(errno);
            // Keep the file as it was: take back a block written in part.
            struct stat st {};
            // If 300 bytes of a block were added to a file of 5000, the size is now 5300 and is
            // cut back by 300 to 5000. As pcWritten is still 0, the caller can send the whole
            // block again.
            if (::fstat(fd, &st) == 0 && done)
                (void)::ftruncate(fd, st.st_size - done);
            return Fail(err);
        }
        done += static_cast<DWORD>(n);
    }
    *pcWritten = done;
    return TRUE;
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
    SpoolFolderLook look;
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    JobRecord j;
    if (!ActiveJob(h, j))
        return FALSE;
    h->job = 0;
    h->inPage = false;
    h->jobFile.Close();
    h->jobHeaderFile.Close();
    struct stat st {};
    j.size = ::stat(SpoolFilePath(j.id).c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    // A printer that asks its driver about each job first: a job the driver cannot print is held, spooled
    // whole, with the driver's reason as its status text.
    std::u16string held;
    if (IsHeldByDriver(hPrinter, j, held)) {
        j.status = (j.status & ~static_cast<DWORD>(JOB_STATUS_SPOOLING)) | JOB_STATUS_BLOCKED_DEVQ;
        j.statusText = held;
        SpoolLock lock;
        SaveJob(j);
        return TRUE;
    }
    j.status = (j.status & ~static_cast<DWORD>(JOB_STATUS_SPOOLING)) | JOB_STATUS_PRINTING;
    {
        SpoolLock lock;
        SaveJob(j);
    }
    std::u16string why;
    DWORD rc = Deliver(j, why);
    SpoolLock lock;
    JobRecord now;
    if (!LoadJob(j.id, now))
        return rc ? Fail(rc) : TRUE; // cancelled meanwhile
    if (rc) {
        now.status = (now.status & ~static_cast<DWORD>(JOB_STATUS_PRINTING)) | JOB_STATUS_ERROR;
        now.statusText = why;
        SaveJob(now);
        return Fail(rc);
    }
    auto printer = LoadPrinter(j.printer);
    if (printer && (printer->attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS)) {
        now.status = (now.status & ~static_cast<DWORD>(JOB_STATUS_PRINTING)) | JOB_STATUS_PRINTED |
                     JOB_STATUS_COMPLETE;
        SaveJob(now);
    } else {
        RemoveJobFiles(j.id);
    }
    return TRUE;
}

BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    SpoolFolderLook look;
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    if (!h->job)
        return Fail(kErrorNoStartDoc);
    SpoolLock lock;
    RemoveJobFiles(h->job);
    h->job = 0;
    h->inPage = false;
    h->jobFile.Close();
    h->jobHeaderFile.Close();
    return TRUE;
}

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    if (Level != 1 && Level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    // The whole queue is read because the structure reports the job's position in it. The id of
    // another printer's job is not found here and counts as a bad parameter.
    auto queue = Queue(h->printer);
    for (size_t i = 0; i < queue.size(); ++i) {
        if (queue[i].id != JobId)
            continue;
        Image img(Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W));
        FillJob(img, 0, Level, queue[i], static_cast<DWORD>(i + 1));
        return img.Deliver(pJob, cbBuf, pcbNeeded);
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    if (Level > 2 || (Level && !pJob))
        return Fail(Level > 2 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    // Held from the read to the save, so that two changes to one job cannot overwrite each other.
    SpoolLock lock;
    JobRecord j;
    if (!LoadJob(JobId, j) || !EqualsNoCase(j.printer, h->printer))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!MayManage(j))
        return Fail(ERROR_ACCESS_DENIED);
    if (Level == 1 || Level == 2) {
        // The two structures place their members differently, so each value is read through the
        // type that belongs to the level.
        LPWSTR document = Level == 1 ? reinterpret_cast<JOB_INFO_1W*>(pJob)->pDocument
                                     : reinterpret_cast<JOB_INFO_2W*>(pJob)->pDocument;
        DWORD priority = Level == 1 ? reinterpret_cast<JOB_INFO_1W*>(pJob)->Priority
                                    : reinterpret_cast<JOB_INFO_2W*>(pJob)->Priority;
        // NO_PRIORITY stands for "leave it as it is", and so does a null document or status text.
        // Nothing has been changed yet when a bad priority is refused.
        if (priority != NO_PRIORITY && (priority < MIN_PRIORITY || priority > MAX_PRIORITY))
            return Fail(ERROR_INVALID_PRIORITY);
        LPWSTR status = Level == 1 ? reinterpret_cast<JOB_INFO_1W*>(pJob)->pStatus
                                   : reinterpret_cast<JOB_INFO_2W*>(pJob)->pStatus;
        if (document)
            j.document = document;
        if (priority != NO_PRIORITY)
            j.priority = priority;
        if (status)
            j.statusText = status; // the job's status text, as its driver or port monitor words it
    }
    switch (Command) {
    case 0:
        // Level 0 brings no data and command 0 asks for nothing, so together they are an error.
        // With level 1 or 2, command 0 just saves the new values.
        if (Level == 0)
            return Fail(ERROR_INVALID_PARAMETER);
        break;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
        // Removing the files drops the changes made above as well. An EndDocPrinter that is
        // delivering the job finds the header gone afterwards and does not write it again.
        RemoveJobFiles(JobId);
        return TRUE;
    case JOB_CONTROL_PAUSE:
        j.status |= JOB_STATUS_PAUSED;
        break;
    case JOB_CONTROL_RESUME:
        j.status &= ~static_cast<DWORD>(JOB_STATUS_PAUSED);
        break;
    case JOB_CONTROL_RESTART:
        j.status |= JOB_STATUS_RESTART;
        break;
    case JOB_CONTROL_SENT_TO_PRINTER:
    case JOB_CONTROL_LAST_PAGE_EJECTED:
        break;
    default:
        // An unknown command returns before the save, so the values passed with it are not kept
        // either.
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return SaveJob(j) ? TRUE : Fail(ERROR_WRITE_FAULT);
}

BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    if (!pcReturned || !pcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1 && Level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    auto queue = Queue(h->printer);
    // FirstJob is an index from 0, not a job id. With 5 jobs queued, FirstJob 3 and NoJobs 10 give
    // first 3 and count 2, reported as positions 4 and 5. A FirstJob past the end gives a count of
    // 0, and the subtraction cannot go below zero.
    size_t first = std::min<size_t>(FirstJob, queue.size());
    size_t count = std::min<size_t>(NoJobs, queue.size() - first);
    size_t fixed = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
    // The fixed structures stand one after another at the front of the image, so a program can
    // index them as an array.
    Image img(fixed * count);
    for (size_t i = 0; i < count; ++i)
        FillJob(img, i * fixed, Level, queue[first + i], static_cast<DWORD>(first + i + 1));
    // When the result cannot be delivered, pcReturned keeps the 0 set above.
    if (!img.Deliver(pJob, cbBuf, pcbNeeded))
        return FALSE;
    *pcReturned = static_cast<DWORD>(count);
    return TRUE;
}

} // extern "C"
