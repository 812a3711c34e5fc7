// What the compositor sessions share: finding programs, files and sockets, and talking to the
// tests' own line-command clients (a virtual pointer, mutter's remote desktop).
#pragma once

#include <string>

namespace testing_support {

// Whether the program is on PATH.
bool OnPath(const std::string& program);
std::string ReadAll(const std::string& path);
// The first socket in the folder whose name starts so (no lock file), or nothing.
std::string SocketIn(const std::string& folder, const std::string& prefix);
// Sends one command line to a client and waits for its "ok"; a client that ended or did not
// take it fails the test with its log's name, rather than end the test with SIGPIPE.
void SendCommand(int socket, const std::string& command, const std::string& log);

}  // namespace testing_support
