// Windows Sockets as the layer offers it: version negotiation, by-name binding through "ws2_32.dll", a PJL
// round trip with the emulated printer on loopback, time-outs, non-blocking connect with select, and the
// WSAE* codes of bad calls.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/fixture.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

// Every test here starts with a machine from MachineTest and one successful start-up of version
// 2.2. The tests that need the library unstarted use plain TEST with their own ScopedMachine
// instead.
class WinsockTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override {
        // Undoes however many start-ups the test left: WSACleanup returns 0 while one is
        // outstanding and SOCKET_ERROR when none is, which ends the loop. A test may therefore
        // start again or clean up by itself. It must run before the base class takes the machine
        // down.
        while (WSACleanup() == 0) {
        }
        MachineTest::TearDown();
    }

    static SOCKADDR_IN Loopback(DWORD port) {
        SOCKADDR_IN a{};
        a.sin_family = AF_INET;
        // Port and address go in network byte order: 9100 is 0x238C and must lie in memory as 23
        // 8C.
        a.sin_port = htons(static_cast<u_short>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    // Gives a blocking socket connected over loopback. The caller checks for INVALID_SOCKET before
    // using it and closes it when done.
    static SOCKET Connected(DWORD port) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        SOCKADDR_IN a = Loopback(port);
        if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return INVALID_SOCKET;
        return s;
    }

    static int SendText(SOCKET s, const std::string& text) {
        return send(s, text.data(), static_cast<int>(text.size()), 0);
    }

    // Reads till the form feed, the end of the stream or an error.
    static std::string ReadAnswer(SOCKET s) {
        std::string out;
        char buf[512];
        // The size limit ends the loop for a peer that never sends a form feed. It is checked
        // before each recv, so the result can reach at most 65535 + 512 = 66047 bytes.
        while (out.find('\f') == std::string::npos && out.size() < 65536) {
            int n = recv(s, buf, sizeof buf, 0);
            // 0 is the end of the stream and SOCKET_ERROR a failure or time-out. Both leave the
            // loop with what has arrived so far, so a cut-off answer shows up as a wrong string in
            // the caller's comparison.
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

    // The hex escape ends at '%', which is no hex digit, so this is the escape character and then
    // "%-12345X", nine bytes in all.
    static inline const std::string kUel = "\x1B%-12345X";
};

TEST(WinsockStartup, NegotiatesTheVersionAndCountsStartUps) {
    testkit::ScopedMachine machine;
    // MAKEWORD puts the major version in the low byte, so 2.5 is 0x0502 and the major must be
    // compared first. Requests up to 2.2 come back unchanged, higher ones such as 2.5 and 3.0 are
    // lowered to 2.2, and 0.9 is refused.
    struct Case {
        WORD requested;
        int rc;
        WORD version;
    } cases[] = {
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)}, {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)}, {MAKEWORD(2, 5), 0, MAKEWORD(2, 2)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)}, {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
    };
    int started = 0;
    for (const auto& c : cases) {
        WSADATA data{};
        EXPECT_EQ(WSAStartup(c.requested, &data), c.rc) << std::hex << c.requested;
        if (c.rc == 0) {
            // Only successful calls count. The table gives five, so five clean-ups succeed below
            // and the sixth fails; neither the refused 0.9 nor the call with a null pointer may
            // add to the count.
            ++started;
            EXPECT_EQ(data.wVersion, c.version) << std::hex << c.requested;
            EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
            EXPECT_STREQ(data.szSystemStatus, "Running");
        }
    }
    // WSAStartup hands its error back as the return value, so no WSAGetLastError is needed here.
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
    for (int i = 0; i < started; ++i)
        EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinsockStartup, NothingWorksBeforeStartUp) {
    // Only the machine is set up and WSAStartup is left out on purpose; the WinsockTest fixture
    // would start the library.
    testkit::ScopedMachine machine;
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    PADDRINFOA list = nullptr;
    // getaddrinfo returns its error code directly, while the other calls here return a failure
    // value and leave the code for WSAGetLastError.
    EXPECT_EQ(getaddrinfo("127.0.0.1", "9100", nullptr, &list), WSANOTINITIALISED);
    EXPECT_EQ(list, nullptr);
    fd_set set{};
    // An empty set would be an error of its own (WSAEINVAL, see BadCallsFailWithTheirCodes). With
    // a handle in it, the missing start-up is what select has to report.
    FD_SET(static_cast<SOCKET>(0x100), &set);
    TIMEVAL zero{0, 0};
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &zero), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(closesocket(0x100), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(WinsockTest, Ws2_32ByNameAnswersTheWindowsNames) {
    HMODULE ws2 = LoadLibraryW(u"ws2_32.dll");
    ASSERT_NE(ws2, nullptr);
    struct Export {
        const char* name;
        // The functions have different signatures, so their addresses are kept as void* to fit one
        // table and one comparison.
        void* expected;
    } exports[] = {
        {"WSAStartup", reinterpret_cast<void*>(&WSAStartup)},
        {"WSACleanup", reinterpret_cast<void*>(&WSACleanup)},
        {"WSAGetLastError", reinterpret_cast<void*>(&WSAGetLastError)},
        {"socket", reinterpret_cast<void*>(&socket)},
        {"connect", reinterpret_cast<void*>(&connect)},
        {"send", reinterpret_cast<void*>(&send)},
        {"recv", reinterpret_cast<void*>(&recv)},
        {"select", reinterpret_cast<void*>(&select)},
        {"setsockopt", reinterpret_cast<void*>(&setsockopt)},
        {"shutdown", reinterpret_cast<void*>(&shutdown)},
        {"closesocket", reinterpret_cast<void*>(&closesocket)},
        {"getaddrinfo", reinterpret_cast<void*>(&getaddrinfo)},
        {"freeaddrinfo", reinterpret_cast<void*>(&freeaddrinfo)},
        {"htons", reinterpret_cast<void*>(&htons)},
    };
    // The address found by name must be the very function this test links to, so that both ways of
    // calling share one start-up count and one last error.
    for (const auto& e : exports)
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(ws2, e.name)), e.expected) << e.name;
    EXPECT_EQ(GetProcAddress(ws2, "WSAFrobnicate"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // The socket function bound by name is Windows' one: it wants a started library, not the host's.
    auto bySocket = reinterpret_cast<SOCKET (*)(int, int, int)>(GetProcAddress(ws2, "socket"));
    // Succeeds only because the fixture has already called WSAStartup; without that the result
    // would be INVALID_SOCKET, as in NothingWorksBeforeStartUp.
    SOCKET s = bySocket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(closesocket(s), 0);
    FreeLibrary(ws2);
}

TEST_F(WinsockTest, APjlQueryRoundTripsWithTheEmulatedPrinter) {
    testkit::EmulatedPrinter printer;
    ASSERT_TRUE(printer.Running());
    ADDRINFOA hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Both flags restrict the call to parsing numbers, so no name or service lookup takes part.
    // The family is left open, and the dotted address alone must lead to AF_INET.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    PADDRINFOA list = nullptr;
    std::string port = std::to_string(printer.Port());
    ASSERT_EQ(getaddrinfo("127.0.0.1", port.c_str(), &hints, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ai_family, AF_INET);
    EXPECT_EQ(list->ai_addrlen, sizeof(SOCKADDR_IN));
    auto* in = reinterpret_cast<SOCKADDR_IN*>(list->ai_addr);
    EXPECT_EQ(in->sin_family, AF_INET);
    EXPECT_EQ(ntohs(in->sin_port), printer.Port());
    EXPECT_EQ(in->sin_addr.s_addr, inet_addr("127.0.0.1"));

    SOCKET s = socket(list->ai_family, list->ai_socktype, list->ai_protocol);
    ASSERT_NE(s, INVALID_SOCKET);
    // Windows takes this option as a DWORD of milliseconds, not as a timeval. Five seconds must
    // read back as 5000 with a length of 4.
    DWORD timeout = 5000;
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout),
              0);
    DWORD got = 0;
    int len = sizeof got;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&got), &len), 0);
    EXPECT_EQ(got, 5000u);
    EXPECT_EQ(len, 4);
    ASSERT_EQ(connect(s, list->ai_addr, static_cast<int>(list->ai_addrlen)), 0);
    // The list can go only now, because connect still reads the address stored inside it.
    freeaddrinfo(list);

    // The query line is 14 bytes and stands between two sequences of nine, so send must report 32.
    std::string query = kUel + "@PJL INFO ID\r\n" + kUel;
    EXPECT_EQ(SendText(s, query), static_cast<int>(query.size()));
    EXPECT_EQ(ReadAnswer(s), "@PJL INFO ID\r\n\"ORVANTE Q8450N\"\r\n\f");
    // Closes the sending half only: the next send fails with WSAESHUTDOWN, but recv still works
    // and can see the end of the stream.
    EXPECT_EQ(shutdown(s, SD_SEND), 0);
    EXPECT_EQ(SendText(s, "x"), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
    char c;
    // ReadAnswer has consumed everything through the form feed, so a stray byte after it would
    // make this 1 instead of 0.
    EXPECT_EQ(recv(s, &c, 1, 0), 0); // the printer closes after the dialogue
    EXPECT_EQ(closesocket(s), 0);
    // The handle is dead after the first close, so a second close must be refused and not succeed
    // quietly.
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    ASSERT_EQ(printer.Requests().size(), 1u);
    EXPECT_EQ(printer.Requests()[0], "1 @PJL INFO ID");
    EXPECT_TRUE(printer.Jobs().empty()); // a dialogue is no job
}

TEST_F(WinsockTest, ReceiveTimesOutOnASilentPrinterAndEndsOnAClosingOne) {
    q8450n::State silent;
    silent.response = q8450n::Response::Silent;
    testkit::EmulatedPrinter printer(silent);
    SOCKET s = Connected(printer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    // 200 ms keeps the test short. Without a time-out the blocking recv below would wait on the
    // silent printer for good.
    DWORD timeout = 200;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    SendText(s, "@PJL INFO STATUS\r\n");
    char buf[16];
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    closesocket(s);

    q8450n::State closing;
    closing.response = q8450n::Response::Close;
    // The new state is set before the second connection is made, so that this connection meets the
    // closing printer.
    printer.SetState(closing);
    s = Connected(printer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    SendText(s, "@PJL INFO STATUS\r\n");
    // An orderly close by the peer is 0 and no error, which tells it apart from the time-out
    // above.
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 0);
    closesocket(s);
}

TEST_F(WinsockTest, NonBlockingConnectIsReportedBySelect) {
    DWORD refusedPort = 0;
    {
        // Lives only for this block. Its port number is kept after it has gone, which gives a port
        // where a connect is refused.
        testkit::EmulatedPrinter gone;
        refusedPort = gone.Port();
    }
    testkit::EmulatedPrinter printer;
    struct Case {
        DWORD port;
        bool refused;
    } cases[] = {{printer.Port(), false}, {refusedPort, true}};
    for (const auto& c : cases) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        u_long on = 1;
        ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
        SOCKADDR_IN a = Loopback(c.port);
        int rc = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // A connect on loopback may complete at once. Then there is nothing to wait for, and the
        // SO_ERROR check below still covers the result.
        if (rc == SOCKET_ERROR) {
            ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
            fd_set writable{}, failed{};
            // Windows reports a completed connect in the write set and a failed one in the except
            // set, so the socket goes into both. A count of 1 means that exactly one of them kept
            // it.
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            TIMEVAL wait{10, 0};
            EXPECT_EQ(select(0, nullptr, &writable, &failed, &wait), 1);
            EXPECT_EQ(FD_ISSET(s, &writable) != 0, !c.refused) << c.port;
            EXPECT_EQ(FD_ISSET(s, &failed) != 0, c.refused) << c.port;
        }
        // SO_ERROR yields the outcome of the finished attempt: 0 for the live printer and
        // WSAECONNREFUSED for the port that nobody listens on.
        DWORD error = 0;
        int len = sizeof error;
        ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len), 0);
        EXPECT_EQ(error, c.refused ? static_cast<DWORD>(WSAECONNREFUSED) : 0u) << c.port;
        closesocket(s);
    }
    // A blocking connect to nobody fails with the same code.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    SOCKADDR_IN a = Loopback(refusedPort);
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);
}

TEST_F(WinsockTest, SelectReportsAnAnswerWaiting) {
    testkit::EmulatedPrinter printer;
    SOCKET s = Connected(printer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    fd_set readable{};
    FD_SET(s, &readable);
    // A zero time-out makes select a poll. Nothing has been asked of the printer yet, so the
    // answer is 0 sockets.
    TIMEVAL zero{0, 0};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &zero), 0);
    EXPECT_EQ(readable.fd_count, 0u);
    SendText(s, "@PJL INFO PAGECOUNT\r\n");
    // The select that timed out emptied the set, so the socket has to be added again before the
    // next call.
    FD_SET(s, &readable);
    TIMEVAL wait{10, 0};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &wait), 1);
    EXPECT_TRUE(FD_ISSET(s, &readable));
    u_long waiting = 0;
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &waiting), 0);
    // Only "more than none" is certain, since the answer may arrive in pieces. FIONREAD leaves the
    // bytes in place, and ReadAnswer below still gets the whole text.
    EXPECT_GT(waiting, 0u);
    EXPECT_EQ(ReadAnswer(s), "@PJL INFO PAGECOUNT\r\nPAGECOUNT=0\r\n\f");
    closesocket(s);
}

TEST_F(WinsockTest, BadCallsFailWithTheirCodes) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    // Each call fails and leaves its code for WSAGetLastError.
    struct Case {
        const char* what;
        int (*call)(SOCKET);
        int error;
    } cases[] = {
        {"connect to the unspecified address",
         [](SOCKET t) {
             SOCKADDR_IN a = Loopback(9100);
             a.sin_addr.s_addr = INADDR_ANY;
             return connect(t, reinterpret_cast<sockaddr*>(&a), sizeof a);
         },
         WSAEADDRNOTAVAIL},
        {"connect with a short address",
         [](SOCKET t) {
             SOCKADDR_IN a = Loopback(9100);
             // A SOCKADDR_IN is 16 bytes; a length of 4 cannot hold one, so the call fails before
             // any connection is tried.
             return connect(t, reinterpret_cast<sockaddr*>(&a), 4);
         },
         WSAEFAULT},
        {"recv unconnected",
         [](SOCKET t) {
             char b[4];
             return recv(t, b, sizeof b, 0);
         },
         WSAENOTCONN},
        {"unknown option",
         [](SOCKET t) {
             DWORD v = 1;
             return setsockopt(t, SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&v), sizeof v);
         },
         WSAENOPROTOOPT},
        {"short option",
         [](SOCKET t) {
             DWORD v = 1;
             // Two bytes are fewer than the four of the DWORD this option needs.
             return setsockopt(t, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&v), 2);
         },
         WSAEFAULT},
        {"shutdown how 3", [](SOCKET t) { return shutdown(t, 3); }, WSAEINVAL},
        {"send on no socket", [](SOCKET) { return send(0xDEAD0, "x", 1, 0); }, WSAENOTSOCK},
        {"select with empty sets",
         [](SOCKET) {
             // No socket in any set is an error on Windows, even with a zero time-out; select
             // cannot serve as a plain sleep there.
             fd_set e{};
             TIMEVAL z{0, 0};
             return select(0, &e, nullptr, nullptr, &z);
         },
         WSAEINVAL},
        {"socket of an unknown family",
         [](SOCKET) { return socket(99, SOCK_STREAM, 0) == INVALID_SOCKET ? SOCKET_ERROR : 0; },
         WSAEAFNOSUPPORT},
        {"socket of an unknown type",
         [](SOCKET) { return socket(AF_INET, 5, 0) == INVALID_SOCKET ? SOCKET_ERROR : 0; },
         WSAESOCKTNOSUPPORT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(s), SOCKET_ERROR) << c.what;
        // Must directly follow the call, before another socket function can replace the code.
        EXPECT_EQ(WSAGetLastError(), c.error) << c.what;
    }
    closesocket(s);
}

TEST_F(WinsockTest, AddressLookupAnswersInWindowsForm) {
    ADDRINFOA numeric{};
    numeric.ai_flags = AI_NUMERICHOST;
    PADDRINFOA list = nullptr;
    ASSERT_EQ(getaddrinfo("::1", "9100", &numeric, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ai_family, AF_INET6);
    EXPECT_EQ(list->ai_addrlen, sizeof(SOCKADDR_IN6));
    auto* in6 = reinterpret_cast<SOCKADDR_IN6*>(list->ai_addr);
    EXPECT_EQ(in6->sin6_family, AF_INET6);
    EXPECT_EQ(ntohs(in6->sin6_port), 9100);
    // "::1" is fifteen zero bytes and a final 1, so the last byte shows that the address was
    // parsed.
    EXPECT_EQ(in6->sin6_addr.s6_addr[15], 1);
    freeaddrinfo(list);

    ADDRINFOA badFamily{};
    badFamily.ai_family = 99;
    ADDRINFOA badFlags{};
    badFlags.ai_flags = 0x40000000;
    struct Case {
        const char* node;
        const char* service;
        const ADDRINFOA* hints;
        int rc;
    } cases[] = {
        {"printer.example", nullptr, &numeric, WSAHOST_NOT_FOUND}, // no lookup: numeric only
        {nullptr, nullptr, nullptr, WSAHOST_NOT_FOUND},
        {"127.0.0.1", nullptr, &badFamily, WSAEAFNOSUPPORT},
        {"127.0.0.1", nullptr, &badFlags, WSAEINVAL},
    };
    for (const auto& c : cases) {
        // A non-null marker that must never be dereferenced: only if getaddrinfo itself clears the
        // pointer on failure does the null check below hold.
        list = reinterpret_cast<PADDRINFOA>(1);
        EXPECT_EQ(getaddrinfo(c.node, c.service, c.hints, &list), c.rc) << (c.node ? c.node : "(none)");
        // The same code must come both as the return value and through WSAGetLastError.
        EXPECT_EQ(WSAGetLastError(), c.rc);
        EXPECT_EQ(list, nullptr);
    }
    EXPECT_EQ(inet_addr("127.0.0.1"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
    EXPECT_EQ(inet_addr(""), INADDR_NONE);
}

TEST_F(WinsockTest, TheLastCleanUpClosesEverySocket) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0); // the fixture's start-up and this one
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(WSACleanup(), 0);
    // WSAENOTCONN, and not WSAENOTSOCK, proves that the first clean-up only lowered the count from
    // 2 to 1 and left the socket alone.
    EXPECT_EQ(shutdown(s, SD_BOTH), SOCKET_ERROR); // still open, not connected
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(WSACleanup(), 0);
    // The library has to run again here; otherwise closesocket would fail with WSANOTINITIALISED
    // and say nothing about the socket itself.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

} // namespace
