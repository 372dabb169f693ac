// WDRX7T_D's status dialogue with the printer: PJL commands over a raw TCP connection to the printer's port
// (docs/printer-dialogue.md). Every wait is bounded, and at most kMaxAnswerBytes are read.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <pjlanswer.hpp>

namespace ddproc {

struct Endpoint {
    std::string host;
    unsigned port = 9100;
};

enum class Reply {
    Answered,   // every command answered
    NoAnswer,   // connected, but the answers did not come complete (silence, garbage, early close, too long)
    Unreachable // no connection
};

// The raw port of a host: the port number of the local printer port whose address is the host (the first,
// by the spooler's port list), else 9100. A "host:port" text names its port itself.
Endpoint EndpointOf(LPCSTR pszHost);

// Sends the commands (each a PJL line without its line end) between Universal Exit Languages and reads
// till every command's answer is complete, within msWait milliseconds in all.
Reply Ask(const Endpoint& ep, const std::vector<std::string>& commands, DWORD msWait,
          std::vector<Answer>* out);
// TRUE when a connection to the endpoint can be made (nothing is sent).
BOOL CanConnect(const Endpoint& ep);

// The time bounds of one dialogue: full answers, and the short one at print time.
inline constexpr DWORD kWaitMs = 4000;
inline constexpr DWORD kShortWaitMs = 2000;

} // namespace ddproc
