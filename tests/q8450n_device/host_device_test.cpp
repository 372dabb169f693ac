// `wdrx7t device`: the emulated printer as a process, serving till it is stopped, and a printer made by
// `wdrx7t install --tcp` printing to it.
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using ::testing::HasSubstr;

// The device process, its output read through a pipe; stopped (and at worst killed) when the test ends.
class DeviceProcess {
public:
    explicit DeviceProcess(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(out[0]);
            std::vector<char*> argv;
            std::string exe = WDRX7T_HOST_EXE;
            argv.push_back(exe.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            _exit(127);
        }
        ::close(out[1]);
        fd_ = out[0];
    }
    ~DeviceProcess() {
        Stop();
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Reads the output till `text` appears, the process ends or 60 s pass.
    std::string ReadUntil(const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        char buf[512];
        while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                continue;
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                break;
            output_.append(buf, static_cast<size_t>(n));
        }
        return output_;
    }
    // SIGTERM, then waits (at most 60 s, then SIGKILL); the exit code, or -1.
    int Stop() {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 600; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return -1;
    }
    // Waits for the process to end by itself (at most 60 s); the exit code, or -1.
    int Wait() {
        int status = 0;
        for (int i = 0; i < 600 && pid_ > 0; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

std::string Query(int port, const std::string& command) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::string bytes = "\x1B%-12345X" + command + "\r\n\x1B%-12345X";
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char buf[1024];
        while (out.find('\f') == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                break;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

int PortOf(const std::string& output) {
    auto at = output.find("listening on 127.0.0.1:");
    return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + 23);
}

class HostDeviceTest : public testkit::MachineTest {
protected:
    std::string Root() { return Machine().Root() + "/host-root"; }
};

TEST_F(HostDeviceTest, ServesTillStoppedAndTakesATestPageFromATcpPrinter) {
    DeviceProcess device({"device", "--root", Root(), "--listen", "127.0.0.1:0"});
    std::string output = device.ReadUntil("folder ");
    int port = PortOf(output);
    ASSERT_GT(port, 0) << output;
    EXPECT_EQ(Query(port, "@PJL INFO STATUS"),
              "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f");

    std::string log = Machine().Root() + "/host.txt";
    std::string install = std::string(WDRX7T_HOST_EXE) + " install --root '" + Root() +
                          "' --tcp 127.0.0.1:" + std::to_string(port) + " > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << testkit::ReadHostFile(log);
    std::string print = std::string(WDRX7T_HOST_EXE) + " print --root '" + Root() +
                        "' --printer 'ORVANTE Q8450N' --test-page > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(print.c_str()), 0) << testkit::ReadHostFile(log);

    auto job = Root() + "/devices/q8450n/jobs/00001.prn";
    for (int i = 0; i < 300 && !std::filesystem::exists(job); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string bytes = testkit::ReadHostFile(job);
    EXPECT_EQ(bytes.rfind("\x1B%-12345X", 0), 0u);
    EXPECT_THAT(bytes, HasSubstr("@PJL ENTER LANGUAGE=PCLXL"));

    EXPECT_EQ(device.Stop(), 0);
    // Besides the query above, the printer was asked once more: installing it initialised it, and with
    // automatic acquisition on (the Q8450N's factory setting) the initialisation read its model, options
    // and tray paper in one dialogue (connection 3; connection 2 only looked whether it answers). The
    // job itself asked nothing.
    EXPECT_THAT(device.ReadUntil("stopped"), HasSubstr("stopped: 1 jobs, 4 requests"));
    EXPECT_EQ(testkit::ReadHostFile(Root() + "/devices/q8450n/requests.log"),
              "1 @PJL INFO STATUS\n3 @PJL INFO ID\n3 @PJL INFO CONFIG\n3 @PJL INFO ORVTRAYS\n");
}

TEST_F(HostDeviceTest, RefusesAnAddressThatIsNotLoopback) {
    for (const char* listen :
         {"192.0.2.1:9100", "0.0.0.0:9100", "127.0.0.1:99999", "[::2]:9100", "nonsense"}) {
        DeviceProcess device({"device", "--root", Root(), "--listen", listen});
        EXPECT_EQ(device.Wait(), 2) << listen;
        EXPECT_THAT(device.ReadUntil("usage"), HasSubstr("usage: wdrx7t device")) << listen;
    }
}

} // namespace
