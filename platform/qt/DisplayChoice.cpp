/*
 * Finds a display that really answers before Qt starts, by connecting to what the environment
 * names, and then serves the core from the display kind that was started. ChooseDisplay writes its
 * decision to QT_QPA_PLATFORM, which Qt reads when its application object is made, so it has to
 * run before that. The wlroots connection it returns, or null, goes on to DisplayKindStarted. The
 * vcl::backend functions at the end work through the display held in qt::State(), which must be
 * set before any of them is called.
 */
#include "DisplayChoice.h"

#include "../core/ProgramName.h"
#include "QtToolkit.h"
#include "ToolkitOnlyDisplay.h"
#include "x11/X11.h"
#include "x11/X11Display.h"
#include "wayland/WlrootsDisplay.h"

#include <vcl/Platform.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vcl::qt {

namespace {

// An unset variable and one set to nothing read alike, so callers need to test only for empty.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool XServerAnswers()
{
    // xcb_connect returns a connection object even when it fails, so the error is asked for
    // separately and the object is disconnected either way. The null name makes xcb use DISPLAY.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    return !xcb_connection_has_error(c.get());
}

// Whether a Wayland compositor listens on the socket WAYLAND_DISPLAY names.
bool WaylandAnswers(const std::string& name)
{
    // An absolute name is the socket's path itself; any other lies in the runtime folder:
    // wayland-0 with /run/user/1000 gives /run/user/1000/wayland-0.
    const std::string path = name.starts_with('/') ? name : Env("XDG_RUNTIME_DIR") + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is >= because the copy below takes the terminating null as well.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connecting is the whole test: a socket file left behind by a compositor that has ended still
    // exists but refuses.
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// Whether Qt finds its Wayland platform plugin where it looks for platforms; without one it
// would abort at its start. The plugins' metadata is read without loading them.
bool QtWaylandPlatformInstalled()
{
    QStringList folders;
    // This variable names the plugin folder itself, while the library paths below hold a platforms
    // folder.
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QLatin1String("/platforms");
    for (const QString& folder : folders)
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            // A file that is no Qt plugin gives empty metadata, so its list of keys is empty and
            // the search goes on.
            const QJsonObject metadata = QPluginLoader(file.filePath()).metaData();
            for (const auto& key : metadata[QLatin1String("MetaData")][QLatin1String("Keys")].toArray())
                if (key.toString().startsWith(QLatin1String("wayland")))
                    return true;
        }
    return false;
}

bool IsWayland(const std::string& platform) { return platform.starts_with("wayland"); }

// The first entry of a QT_QPA_PLATFORM list ("wayland;xcb", each "name:options") that names X11
// or Wayland.
std::optional<std::string> DesktopPlatformIn(const std::string& list)
{
    std::size_t begin = 0;
    while (begin < list.size()) {
        // The last entry has no semicolon after it; min turns npos into the end of the list. In
        // "vnc;xcb:x" the first entry ends at 3 and is passed over, the next begins at 4, and
        // "xcb:x" is returned with its options.
        const std::size_t end = std::min(list.find(';', begin), list.size());
        const std::string entry = list.substr(begin, end - begin);
        const std::string name = entry.substr(0, entry.find(':'));
        if (name == "xcb" || IsWayland(name))
            return entry;
        begin = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<wayland::Display> ChooseDisplay(Displays displays)
{
    const std::string asked = Env("QT_QPA_PLATFORM"), display = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY");
    const std::optional<std::string> desktop = DesktopPlatformIn(asked);
    // QT_QPA_PLATFORM stays as the user set it, and Qt starts on that platform.
    if (!asked.empty() && !desktop && displays == Displays::AsTheEnvironmentSays)
        return nullptr;
    const bool waylandAnswers = !wayland.empty() && WaylandAnswers(wayland);
    const bool waylandKept = desktop && IsWayland(*desktop) && waylandAnswers;
    // Replaces the whole list by the one platform that was tested, so Qt cannot fall back to
    // another entry.
    const auto startOn = [](const std::string& platform) { setenv("QT_QPA_PLATFORM", platform.c_str(), 1); };
    // Comes before the wlroots attempt, which would otherwise override a user's choice of X11. If
    // no X server answers, the choice is dropped and the search continues.
    if (desktop && !IsWayland(*desktop) && XServerAnswers()) {
        startOn(*desktop);
        return nullptr;
    }
    // On sway and its kin DISPLAY names an Xwayland, whose screen is the Wayland session's and
    // cannot be read: the compositor's own protocols can.
    if (waylandAnswers)
        if (auto wlroots = wayland::Display::ConnectWlroots()) {
            if (!QtWaylandPlatformInstalled())
                throw NoDisplay(kProgramName +
                                ": this Wayland session needs Qt's Wayland platform: install the package qt6-wayland.");
            startOn(waylandKept ? *desktop : "wayland");
            return wlroots;
        }
    if (waylandKept) {
        startOn(*desktop);
        return nullptr;
    }
    const std::string needs =
        ". " + kProgramName + " needs an X11 display, or a Wayland session of " + std::string(WlrootsCompositors) + ".";
    if (!display.empty() || wayland.empty()) {
        if (!XServerAnswers())
            throw NoDisplay(kProgramName + (display.empty() ? ": no display to open (DISPLAY is not set)" + needs
                                                            : ": cannot open the X display \"" + display + "\"" + needs));
        startOn("xcb");
        return nullptr;
    }
    // Only an empty DISPLAY together with a set WAYLAND_DISPLAY gets this far, which is why the
    // message can say that DISPLAY is not set.
    if (!waylandAnswers)
        throw NoDisplay(kProgramName + ": cannot open the Wayland display \"" + wayland + "\", and DISPLAY is not set" + needs);
    startOn("wayland");
    return nullptr;
}

std::unique_ptr<DisplayKind> DisplayKindStarted(std::unique_ptr<wayland::Display> wlroots)
{
    // A connection means ChooseDisplay settled on wlroots, so it is looked at before X11.
    if (wlroots)
        return std::make_unique<wayland::WlrootsDisplay>(std::move(wlroots));
    if (x11::Connection())
        return std::make_unique<x11::X11Display>();
    return std::make_unique<ToolkitOnlyDisplay>();
}

std::string WhereTheScreenIsRead()
{
    // Starts with a space because it is appended to another sentence.
    return " " + kProgramName +
           " reads the screen on X11 desktops, on GNOME and KDE Plasma with Xwayland and the desktop's ScreenCast "
           "portal, and on " +
           std::string(WlrootsCompositors) + ".";
}

}  // namespace vcl::qt

// What the core asks of the display, answered by the kind started.
namespace vcl::backend {

std::unique_ptr<WindowPeer> NewWindowPeer(TForm& form) { return qt::State().display->NewWindowPeer(form); }

ScreenSource& NativeScreen()
{
    // A reference into the shared state: the screen made on the first call is stored there, and
    // later calls return the same one.
    auto& screen = qt::State().screen;
    if (!screen)
        screen = qt::State().display->NewScreen();
    return *screen;
}

std::optional<std::string> WhyScreenCannotBeRead()
{
    // Also records in the shared state whether the screen was refused, besides handing the reason
    // to the caller.
    auto why = qt::State().display->WhyScreenCannotBeRead();
    qt::State().screenRefused = why.has_value();
    return why;
}

}  // namespace vcl::backend
