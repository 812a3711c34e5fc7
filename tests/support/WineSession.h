// Windows programs under Wine on an XSession: a private prefix with a virtual desktop whose
// origin is the X origin, ended (its wineserver too) when the session ends. Its logs are in
// the X session's folder.
#pragma once

#include "support/XSession.h"

#include <map>
#include <string>

namespace testing_support {

class WineSession {
public:
    explicit WineSession(XSession& x);
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;
    ~WineSession();

    std::map<std::string, std::string> Env() const;
    Process Start(const std::string& exe, const std::vector<std::string>& args = {}) const;
    // Runs a console program to its end and returns what it printed.
    std::string Output(const std::string& exe, const std::vector<std::string>& args = {}) const;

private:
    int Wine(std::vector<std::string> args) const;

    XSession& x_;
    std::string dir_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> desktop_;
};

}  // namespace testing_support
