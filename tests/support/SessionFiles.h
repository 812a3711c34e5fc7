// What the compositor sessions share: finding programs, files and sockets, and the environment
// of what they start.
#pragma once

#include "Process.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Whether the program is on PATH.
bool OnPath(const std::string& program);
std::string ReadAll(const std::string& path);
// The first socket in the folder whose name starts so (no lock file), or nothing.
std::string SocketIn(const std::string& folder, const std::string& prefix);
// A sanitized build's settings, which go with the programs a session starts.
void KeepSanitizerSettings(std::map<std::string, std::string>& env);
// The command that runs argv with only `env` (its empty values left out).
std::vector<std::string> InEnvironment(const std::map<std::string, std::string>& env, const std::vector<std::string>& argv);
// Starts argv with only a desktop session's environment (not the test's), `env` over it.
std::unique_ptr<Process> StartInSession(std::map<std::string, std::string> session,
                                        const std::map<std::string, std::string>& env, std::vector<std::string> argv,
                                        const std::string& log, int extraFd);

}  // namespace testing_support
