#include "SwaySession.h"

#include "PositionColour.h"
#include "ProcFiles.h"
#include "SessionFiles.h"
#include "XSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Who runs sway and its clients when the tests run as root.
constexpr const char* kUser = "huepick-wayland";
// The seat of the second pointer, where there is one.
constexpr const char* kSecondSeat = "second";

// Sway ended before it took clients: it cannot run here.
struct SwayCannotStart : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An exclusive lock of a file, held while it lives.
class FileLock {
public:
    explicit FileLock(const char* path) : fd_(open(path, O_CREAT | O_RDWR | O_CLOEXEC, 0644))
    {
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error(std::string("cannot lock ") + path);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { close(fd_); }

private:
    int fd_;
};

passwd* SessionUser()
{
    // Tests running side by side would add it at the same time, and useradd run twice at once
    // can leave a user other than the one it reported: one adds it, the others wait.
    const FileLock lock("/tmp/huepick-wayland-user.lock");
    if (passwd* user = getpwnam(kUser))
        return user;
    Run({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
         "/usr/sbin/nologin", kUser});
    if (passwd* user = getpwnam(kUser))
        return user;
    throw std::runtime_error(std::string("cannot add the user ") + kUser + " to run sway as");
}

// Whether a user who is neither the owner nor in the group may reach the path: every folder on
// the way open to others' search, and the path itself to `bits` (S_IROTH, ...).
bool OthersMay(const std::filesystem::path& path, mode_t bits)
{
    struct stat st {};
    std::filesystem::path on;
    for (const auto& part : std::filesystem::absolute(path).parent_path()) {
        on /= part;
        if (stat(on.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
    }
    return stat(path.c_str(), &st) == 0 && (st.st_mode & bits) == bits;
}

void MakeFolder(const std::string& path, mode_t mode, unsigned user, unsigned group, bool own)
{
    if (mkdir(path.c_str(), mode) != 0 || chmod(path.c_str(), mode) != 0 || (own && chown(path.c_str(), user, group) != 0))
        throw std::runtime_error("cannot make the folder " + path);
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string Config(const SwayOptions& options)
{
    std::string config = "xwayland disable\n";
    std::vector<SwayOutput> outputs = options.outputs;
    outputs.insert(outputs.end(), options.laterOutputs.begin(), options.laterOutputs.end());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const SwayOutput& o = outputs[i];
        config += "output HEADLESS-" + std::to_string(i + 1) + " resolution " + std::to_string(o.width) + "x" +
                  std::to_string(o.height) + " position " + std::to_string(o.x) + " " + std::to_string(o.y) + " scale " +
                  std::to_string(o.scale) + " transform " + o.transform + "\n";
    }
    // The bar is started by the test itself, to have its PID: sway's own start of it does nothing.
    if (options.bar)
        config += "bar {\n  id huepick\n  swaybar_command true\n  position top\n  output HEADLESS-1\n  tray_output *\n}\n";
    return config;
}

}  // namespace

StoppedCompositor::StoppedCompositor(int pid) : pid_(pid)
{
    kill(pid_, SIGSTOP);
    // Stopped once its state says so.
    const auto stopped = [&] {
        const std::vector<std::string> fields = StatFields(ProcFolder(pid_));
        return !fields.empty() && fields[0] == "T";
    };
    if (!Eventually(stopped)) {
        kill(pid_, SIGCONT);
        throw std::runtime_error("sway did not stop");
    }
}

StoppedCompositor::~StoppedCompositor() { kill(pid_, SIGCONT); }

std::unique_ptr<SwaySession> SwaySession::Start(SwayOptions options, std::string& why)
{
    if (!OnPath("sway")) {
        why = "sway is not installed";
        return nullptr;
    }
    try {
        return std::make_unique<SwaySession>(std::move(options));
    } catch (const SwayCannotStart& e) {
        why = e.what();
        return nullptr;
    }
}

SwaySession::SwaySession(SwayOptions options) : options_(std::move(options))
{
    switchUser_ = geteuid() == 0;
    if (switchUser_) {
        const passwd* user = SessionUser();
        user_ = user->pw_uid;
        group_ = user->pw_gid;
    }
    // The session's user must reach its folder: in the temporary folder where others may,
    // else in /tmp.
    const bool reachable = OthersMay(std::filesystem::path(::testing::TempDir()) / ".", S_IXOTH);
    folder_ = MakeTestFolder(!switchUser_ || reachable ? "" : "/tmp");
    chmod(folder_.c_str(), 0755);
    logsTrace_.emplace(__FILE__, __LINE__, "the sway session's logs are in " + folder_);
    // Wayland wants a runtime folder only its owner may enter.
    runtimeDir_ = Path("run");
    MakeFolder(runtimeDir_, 0700, user_, group_, switchUser_);
    MakeFolder(Path("home"), 0700, user_, group_, switchUser_);
    Write(Path("sway.config"), Config(options_));

    sway_ = std::make_unique<Process>(AsUser({"sway", "--config", Path("sway.config")},
                                             {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                              {"WLR_RENDERER", "pixman"},
                                              {"WLR_HEADLESS_OUTPUTS", std::to_string(options_.outputs.size())}}),
                                      std::map<std::string, std::string>{}, Path("sway.log"));
    const bool up = Eventually([&] {
        socket_ = SocketIn(runtimeDir_, "wayland-");
        swaySocket_ = SocketIn(runtimeDir_, "sway-ipc.");
        return (!socket_.empty() && !swaySocket_.empty()) || !sway_->Running();
    }, 15000);
    if (!sway_->Running())
        throw SwayCannotStart("sway ended at its start: " + ReadAll(sway_->Log()).substr(0, 4000));
    if (!up)
        throw std::runtime_error("sway made no sockets in " + runtimeDir_);
    socket_ = std::filesystem::path(socket_).filename().string();

    background_ = Start({WAYLAND_TEST_BACKGROUND}, {}, Path("background.log"));
    pointer_ = StartPointer("", "pointer.log");
    // A seat of no devices but the one given to it, as when a second mouse has a seat of its own.
    if (options_.secondSeat) {
        if (Command(std::string("seat ") + kSecondSeat + " fallback false") != 0)
            throw std::runtime_error("sway made no second seat");
        secondPointer_ = StartPointer(kSecondSeat, "second-pointer.log");
    }
    // Over the background, whose cursor is none, so the screen shows no cursor.
    const SwayOutput& first = options_.outputs[0];
    pointer_->Move(first.x + first.LayoutWidth() - 1, first.y + first.LayoutHeight() - 1);
    // The second seat's cursor, which sway draws (its clients set none), where no test looks.
    if (secondPointer_)
        secondPointer_->Move(first.x, first.y + first.LayoutHeight() - 1);
    WaitForBackground();

    if (options_.bar || options_.sessionBus) {
        // The bus's socket goes into a folder its user may write.
        MakeFolder(Path("bus"), 0755, user_, group_, switchUser_);
        bus_ = std::make_unique<SessionBus>(Path("bus"), AsUser({}, {}));
    }
    if (options_.bar) {
        bar_ = Start({"swaybar", "--debug", "--bar_id", "huepick"}, {}, Path("swaybar.log"));
        // Its tray first, then its strip across the top of the first output.
        const int x = first.x + first.LayoutWidth() - 1, y = first.y + 1;
        if (!Eventually([&] { return bus_->HasOwner("org.kde.StatusNotifierWatcher"); }, 15000) ||
            !Eventually([&] { return PixelAt(x, y) != PositionColour(x, y); }, 15000))
            throw std::runtime_error("swaybar did not start its tray and bar");
    }
}

std::unique_ptr<VirtualPointer> SwaySession::StartPointer(const std::string& seat, const std::string& log) const
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw std::runtime_error("socketpair failed");
    const LayoutBox box = Box();
    std::vector<std::string> argv = {WAYLAND_TEST_POINTER, std::to_string(sockets[1]), std::to_string(box.left),
                                     std::to_string(box.top), std::to_string(box.right - box.left),
                                     std::to_string(box.bottom - box.top)};
    if (!seat.empty())
        argv.push_back(seat);
    auto client = Start(argv, {}, Path(log), sockets[1]);
    close(sockets[1]);
    return std::make_unique<VirtualPointer>(std::move(client), sockets[0]);
}

SwaySession::~SwaySession()
{
    bar_.reset();
    bus_.reset();
    secondPointer_.reset();
    pointer_.reset();
    background_.reset();
    sway_.reset();
    EndTestFolder(folder_);
}

LayoutBox SwaySession::Box() const
{
    const SwayOutput& first = options_.outputs[0];
    LayoutBox box{first.x, first.y, first.x, first.y};
    for (const SwayOutput& o : options_.outputs)
        box = {std::min(box.left, o.x), std::min(box.top, o.y), std::max(box.right, o.x + o.LayoutWidth()),
               std::max(box.bottom, o.y + o.LayoutHeight())};
    return box;
}

std::uint32_t SwayOutput::DeviceColour(int i, int j) const
{
    const int deviceWidth = QuarterTurn() ? height : width;
    const double perPixel = static_cast<double>(deviceWidth) / LayoutWidth();
    return PositionColour(static_cast<int>(std::lround(x * perPixel)) + i, static_cast<int>(std::lround(y * perPixel)) + j);
}

void SwaySession::WaitForBackground() const
{
    for (std::size_t i = 0; i < options_.outputs.size(); ++i) {
        const SwayOutput& o = options_.outputs[i];
        GrimPicture p;
        const auto shown = [&] {
            p = CaptureOutput(i);
            return p.At(0, 0) == o.DeviceColour(0, 0) && p.At(p.width - 1, p.height - 1) == o.DeviceColour(p.width - 1, p.height - 1);
        };
        if (!Eventually(shown, 15000)) {
            const ScreenPoint first = PositionOf(p.At(0, 0)), last = PositionOf(p.At(p.width - 1, p.height - 1));
            throw std::runtime_error("the background is not on the output at " + std::to_string(o.x) + "," +
                                     std::to_string(o.y) + " (its corners show the pixels of " + std::to_string(first.x) +
                                     "," + std::to_string(first.y) + " and " + std::to_string(last.x) + "," +
                                     std::to_string(last.y) + "); see " + Path("background.log"));
        }
    }
}

void SwaySession::CreateOutput()
{
    if (created_ >= options_.laterOutputs.size() || Command("create_output") != 0)
        throw std::runtime_error("sway made no further output");
    options_.outputs.push_back(options_.laterOutputs[created_++]);
    for (const auto* pointer : {pointer_.get(), secondPointer_.get()})
        if (pointer)
            pointer->Reach(Box());
    WaitForBackground();
}

std::map<std::string, std::string> SwaySession::Env() const
{
    std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}, {"SWAYSOCK", swaySocket_},
        {"HOME", Path("home")}, {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"LANG", "C.UTF-8"},
        {"DBUS_SESSION_BUS_ADDRESS", bus_ ? bus_->Address() : ""}};
    KeepSanitizerSettings(env);
    return env;
}

std::vector<std::string> SwaySession::AsUser(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                                             bool switchUser) const
{
    std::vector<std::string> command;
    if (switchUser_ && switchUser)
        command = {"setpriv", "--reuid=" + std::to_string(user_), "--regid=" + std::to_string(group_), "--init-groups"};
    auto all = Env();
    for (const auto& [name, value] : env)
        all[name] = value;
    const auto inEnvironment = InEnvironment(all, argv);
    command.insert(command.end(), inEnvironment.begin(), inEnvironment.end());
    return command;
}

std::unique_ptr<Process> SwaySession::Start(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                                            const std::string& log, int extraFd) const
{
    // A program of a build tree the session's user cannot reach (a clone in a private folder)
    // runs as the tests do: the compositor takes clients of any user.
    const bool reachable = argv.empty() || argv[0].find('/') == std::string::npos || OthersMay(argv[0], S_IROTH | S_IXOTH);
    return std::make_unique<Process>(AsUser(std::move(argv), env, reachable), std::map<std::string, std::string>{}, log,
                                     extraFd);
}

std::string SwaySession::Message(const std::string& type) const
{
    return Output({"swaymsg", "--raw", "-t", type}, Env());
}

int SwaySession::Command(const std::string& command) const { return Run({"swaymsg", command}, Env()); }

GrimPicture SwaySession::Grim(std::vector<std::string> arguments) const
{
    char path[] = "/tmp/huepick-grim-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("cannot make a file for grim");
    close(fd);
    std::vector<std::string> argv = {"grim", "-t", "ppm"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(path);
    const int code = Run(argv, Env());
    const std::string ppm = ReadAll(path);
    std::remove(path);
    // P6, width, height, 255, one white space, then RGB bytes.
    std::size_t at = 0;
    std::string fields[4];
    for (std::string& field : fields) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at])))
            field += ppm[at++];
    }
    ++at;
    GrimPicture picture;
    if (code == 0 && fields[0] == "P6") {
        picture.width = std::atoi(fields[1].c_str());
        picture.height = std::atoi(fields[2].c_str());
    }
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    if (count == 0 || ppm.size() < at + 3 * count)
        throw std::runtime_error("grim could not read the screen: " + arguments.back());
    picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + at + 3 * i);
        picture.pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    return picture;
}

std::vector<std::uint32_t> SwaySession::Capture(int x, int y, int width, int height) const
{
    const std::string geometry = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                                 std::to_string(height);
    // In layout pixels: one a pixel wherever an output is scaled.
    GrimPicture picture = Grim({"-s", "1", "-g", geometry});
    if (picture.width != width || picture.height != height)
        throw std::runtime_error("grim could not read " + geometry);
    return std::move(picture.pixels);
}

GrimPicture SwaySession::CaptureOutput(std::size_t index) const
{
    return Grim({"-o", "HEADLESS-" + std::to_string(index + 1)});
}

}  // namespace testing_support
