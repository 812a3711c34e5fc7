#include "support/WineSession.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

WineSession::WineSession(XSession& x) : x_(x), dir_(x.Path("wine"))
{
    // Its logs go with the X session's; the prefix goes with this session.
    std::filesystem::create_directory(dir_);
    if (Wine({"wineboot", "-i"}) != 0)
        throw std::runtime_error("wineboot failed");
    Wine({"wine", "reg", "add", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/d", "Default", "/f"});
    Wine({"wine", "reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default", "/d", "1280x1024", "/f"});
    Wine({"wineserver", "-k"});  // the desktop setting takes effect when the desktop starts
    Wine({"wineserver", "-w"});
    // The server and the desktop first, on their own: later wine commands then find them.
    server_ = std::make_unique<Process>(std::vector<std::string>{"wineserver", "-p", "-f"}, Env(), dir_ + "/server.log");
    desktop_ = std::make_unique<Process>(std::vector<std::string>{"wine", "explorer", "/desktop=Default,1280x1024"}, Env(),
                                         dir_ + "/desktop.log");
    if (!Eventually([&] { return x_.FindNamed("Default - Wine desktop").has_value(); }, 30000))
        throw std::runtime_error("Wine's desktop did not start");
}

WineSession::~WineSession()
{
    Wine({"wineserver", "-k"});  // this prefix's own server, and the programs it runs
    desktop_.reset();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_ + "/prefix", ignored);
}

std::map<std::string, std::string> WineSession::Env() const
{
    auto env = x_.Env();
    env["WINEPREFIX"] = dir_ + "/prefix";
    env["WINEARCH"] = "win32";
    env["WINEDEBUG"] = "-all";
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    env["HOME"] = dir_;
    return env;
}

int WineSession::Wine(std::vector<std::string> args) const
{
    Process p(std::move(args), Env(), dir_ + "/wine.log");
    return p.WaitFor(std::chrono::seconds(120)).value_or(-1);
}

Process WineSession::Start(const std::string& exe, const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = {"wine", exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return Process(argv, Env(), dir_ + "/program.log");
}

std::string WineSession::Output(const std::string& exe, const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = {"wine", exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunAndRead(argv, Env(), std::chrono::seconds(30)).text;
}

}  // namespace testing_support
