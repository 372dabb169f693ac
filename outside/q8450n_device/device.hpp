// The emulated ORVANTE Q8450N: a printer on a loopback address and port. It takes the spooler's raw jobs
// (every byte of a connection that carries a job is kept as one file, in the order the jobs end) and answers
// the PJL status dialogue from its state file in the printer's own words (docs/q8450n-device.md).
//
// The device folder holds:
//   state          the printer's state, shared with its web service: one KEY=VALUE a line (ParseState)
//   jobs/NNNNN.prn the jobs received, numbered from 00001
//   requests.log   one line per PJL command received: "<connection> <command line>"
//
// Only loopback addresses are served (127.0.0.0/8, ::1). Every wait is bounded: a connection that sends
// nothing for the idle time is closed, a job or a command line beyond its limit ends the connection, and
// Stop() ends everything.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace q8450n {

// How the printer answers queries.
enum class Response {
    Normal,  // answers every query
    Silent,  // reads everything, answers nothing
    Close,   // closes the connection when a query arrives, before answering
    Garbage, // answers each query with bytes that are no PJL answer and no form feed
    Endless, // answers a query with an answer that never ends (till the peer goes or the limits stop it)
};

struct Tray {
    std::string name;  // TRAY1, TRAY2, BYPASS, ...
    std::string paper; // A4, LETTER, ...
    std::string media; // PLAIN, RECYCLED, ...
    // Optional, answered only when set: PORTRAIT/LANDSCAPE, WEIGHT1.., WHITE.., ON/OFF.
    std::string orientation, weight, color, punched;
};

struct Supply {
    std::string name;  // BLACK TONER, ...
    int level = 0;     // percent, 0..100; -1 unknown
    std::string state; // OK, LOW, EMPTY, ...
};

struct StoredFile {
    std::string name;
    uint64_t size = 0;
    // Profiles only: the device class (SCNR, MNTR, PRTR) and colour space (RGB, CMYK) of its header.
    std::string deviceClass, space;
    // Profiles only: where the printer keeps it (HDD, FLASH, RAM; HDD when empty), for its web service.
    std::string storage;
    // Overlays only: the six fields its web service reports (number, paper, orientation, colour,
    // resolution, date), kept as written.
    std::vector<std::string> serviceFields;
};

struct State {
    std::string id = "ORVANTE Q8450N";
    int statusCode = 10001;
    std::string display = "READY";
    bool online = true;
    uint64_t memory = 1073741824; // bytes
    uint64_t pageCount = 0;
    std::vector<std::string> options; // installed units, the printer's words
    std::vector<Tray> trays;
    std::vector<Supply> supplies;
    std::vector<StoredFile> overlays; // 0:\OVERLAY
    std::vector<StoredFile> profiles; // 0:\PROFILE
    Response response = Response::Normal;
    // The lines of the device's web service (its keys, docs/webservice-client.md), kept as written so that
    // the one state file serves the printer and its web service alike.
    std::vector<std::string> service;
};

// Whether the key (upper case) is one the device's web service reads from the state file alone.
bool IsServiceKey(const std::string& key);

// Reads the state file's text. Unknown keys and malformed lines are skipped (named in *warnings).
State ParseState(const std::string& text, std::vector<std::string>* warnings = nullptr);
std::string FormatState(const State& state);

// The answer to one PJL command line (without its line end), or empty when the command has none.
std::string Answer(const State& state, const std::string& command);

struct Options {
    std::string folder;             // the device folder (created when missing)
    std::string host = "127.0.0.1"; // a loopback address
    int port = 0;                   // 0: an ephemeral port
    int idleMs = 30000;             // a connection silent this long is closed
    uint64_t maxJobBytes = 512ull << 20;
    int maxConnections = 8; // served at once; others wait to be accepted
    int endlessMs = 10000;  // how long an endless answer runs at most
};

class Device {
public:
    explicit Device(Options options);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Binds and starts serving; false with *error when the address is not loopback or cannot be bound.
    bool Start(std::string* error = nullptr);
    // Stops accepting, ends every connection and waits for them.
    void Stop();
    int Port() const { return port_; }
    const std::string& Folder() const { return options_.folder; }

    // The commands received so far, as in requests.log.
    std::vector<std::string> Requests() const;
    // Paths of the jobs kept, in order.
    std::vector<std::string> Jobs() const;
    // Waits (at most timeoutMs) till count jobs are kept; true when they are.
    bool WaitForJobs(size_t count, int timeoutMs) const;
    // Waits (at most timeoutMs) till count requests arrived.
    bool WaitForRequests(size_t count, int timeoutMs) const;

private:
    void AcceptLoop();
    void Serve(int fd, unsigned connection);
    State LoadState() const;
    void LogRequest(unsigned connection, const std::string& line);
    void KeepJob(const std::string& incoming);

    Options options_;
    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_; // touched by the accept thread, then by Stop
    int active_ = 0;
    unsigned connections_ = 0;
    std::vector<std::string> requests_;
    std::vector<std::string> jobs_;
};

// Whether a textual address is a loopback address (127.0.0.0/8 or ::1).
bool IsLoopback(const std::string& host);

} // namespace q8450n
