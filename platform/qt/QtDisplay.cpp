/*
 * Settles which platform Qt will start on, from the environment and from trial connections that
 * are closed again at once. ChooseDisplay writes its choice into QT_QPA_PLATFORM, so it has to run
 * before the application object is built. Only the wlroots path returns a connection; null means
 * that Qt starts without one, on X11 or on whatever platform it is left to pick.
 */
#include "QtDisplay.h"

#include "wayland/WaylandDisplay.h"

#include <vcl/Platform.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vcl::qt {

namespace {

std::string Env(const char* name)
{
    // An unset variable and an empty one read the same to the callers.
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool XServerAnswers()
{
    // xcb_connect hands back an object even when it fails, so the error is asked for separately
    // and the disconnect runs in both cases.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    return !xcb_connection_has_error(c.get());
}

// Whether a Wayland compositor listens on the socket WAYLAND_DISPLAY names.
bool WaylandAnswers(const std::string& name)
{
    // With XDG_RUNTIME_DIR at /run/user/1000, "wayland-0" becomes /run/user/1000/wayland-0; an
    // absolute name is used as it is.
    const std::string path = name.starts_with('/') ? name : Env("XDG_RUNTIME_DIR") + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing zero must both fit the fixed array, hence >= here and the extra
    // byte in the copy.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// Whether Qt finds its Wayland platform plugin where it looks for platforms; without one it
// would abort at its start. The plugins' metadata is read without loading them.
bool QtWaylandPlatformInstalled()
{
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QLatin1String("/platforms");
    for (const QString& folder : folders)
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            // A file that is no plugin gives empty metadata, whose keys read as an empty array, so
            // it is passed over.
            const QJsonObject metadata = QPluginLoader(file.filePath()).metaData();
            for (const auto& key : metadata[QLatin1String("MetaData")][QLatin1String("Keys")].toArray())
                if (key.toString().startsWith(QLatin1String("wayland")))
                    return true;
        }
    return false;
}

}  // namespace

std::unique_ptr<wayland::Display> ChooseDisplay()
{
    const std::string chosen = Env("QT_QPA_PLATFORM"), display = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY");
    // On sway and its kin DISPLAY names an Xwayland, whose screen is the Wayland session's and
    // cannot be read: the compositor's own protocols can.
    if ((chosen.empty() || chosen.starts_with("wayland")) && !wayland.empty() && WaylandAnswers(wayland))
        if (auto wlroots = wayland::Display::ConnectWlroots()) {
            // Asked only after the compositor has accepted the connection: a start that ends up on
            // X11 does not need the plugin.
            if (!QtWaylandPlatformInstalled())
                throw NoDisplay(
                    "HUEPICK: this Wayland session needs Qt's Wayland platform: install the package qt6-wayland.");
            // A platform the user named, such as "wayland-egl", stays as it was set.
            if (chosen.empty())
                setenv("QT_QPA_PLATFORM", "wayland", 1);
            return wlroots;
        }
    if (chosen.empty() && !display.empty())
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // With nothing chosen, X11 is tested where DISPLAY is set, and also where neither variable is,
    // so that the message can speak of DISPLAY. With WAYLAND_DISPLAY alone the Wayland socket is
    // tested instead. A chosen platform other than xcb, such as "offscreen", passes both tests by
    // and is left to Qt.
    const bool onX11 = chosen.empty() ? !display.empty() || wayland.empty() : chosen.starts_with("xcb");
    const std::string needs = ". HUEPICK needs an X11 display, or a Wayland session of " + std::string(WlrootsCompositors) + ".";
    if (onX11 && !XServerAnswers())
        throw NoDisplay(display.empty() ? "HUEPICK: no display to open (DISPLAY is not set)" + needs
                                        : "HUEPICK: cannot open the X display \"" + display + "\"" + needs);
    if (!onX11 && chosen.empty() && !WaylandAnswers(wayland))
        throw NoDisplay("HUEPICK: cannot open the Wayland display \"" + wayland + "\", and DISPLAY is not set" + needs);
    return nullptr;
}

}  // namespace vcl::qt
