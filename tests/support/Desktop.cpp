#include "Desktop.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace {

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Where the system's D-Bus service file says the settings daemon of Xfce is.
std::string XfconfDaemon()
{
    std::ifstream service("/usr/share/dbus-1/services/org.xfce.Xfconf.service");
    for (std::string line; std::getline(service, line);)
        if (line.rfind("Exec=", 0) == 0)
            return line.substr(5);
    throw std::runtime_error("xfconfd is not installed");
}

const char* kLxqtPanel = R"([General]
__userfile__=true
[panel1]
plugins=statusnotifier
position=Bottom
panelSize=32
iconSize=22
width=100
width-percent=true
[statusnotifier]
type=statusnotifier
)";

const char* kXfcePanel = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=640;y=1010"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

}  // namespace

SessionBus::SessionBus(const std::string& dir, const std::vector<std::string>& launcher)
{
    const std::string socket = dir + "/bus";
    address_ = "unix:path=" + socket;
    Write(dir + "/bus.conf", "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>" + address_ + "</listen>"
                             "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" "
                             "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {"dbus-daemon", "--config-file=" + dir + "/bus.conf", "--nofork"});
    daemon_ = std::make_unique<Process>(argv, std::map<std::string, std::string>{}, dir + "/bus.log");
    if (!Eventually([&] { return std::filesystem::exists(socket); }, 10000))
        throw std::runtime_error("the session bus did not start");
}

bool SessionBus::HasOwner(const std::string& name) const
{
    return Run({"dbus-send", "--session", "--dest=org.freedesktop.DBus", "--print-reply", "/org/freedesktop/DBus",
                "org.freedesktop.DBus.GetNameOwner", "string:" + name},
               {{"DBUS_SESSION_BUS_ADDRESS", address_}}) == 0;
}

std::string Name(PanelKind kind)
{
    switch (kind) {
    case PanelKind::Lxqt: return "lxqt";
    case PanelKind::LxqtDefault: return "lxqtDefault";
    case PanelKind::Xfce: return "xfce";
    case PanelKind::Trayer: return "trayer";
    }
    return {};
}

Panel::Panel(PanelKind kind, XSession& x, const SessionBus& bus, const std::string& dir)
    : kind_(kind), x_(x), bus_(bus), dir_(dir)
{
    if (kind_ == PanelKind::Lxqt)
        Write(dir_ + "/config/lxqt/panel.conf", kLxqtPanel);
    if (kind_ == PanelKind::Xfce)
        Write(dir_ + "/config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml", kXfcePanel);
    std::filesystem::create_directories(dir_ + "/home");
}

Panel::~Panel() { Stop(); }

std::map<std::string, std::string> Panel::Env() const
{
    auto env = x_.Env();
    env["DBUS_SESSION_BUS_ADDRESS"] = bus_.Address();
    return env;
}

void Panel::Start()
{
    auto env = Env();
    env["XDG_CONFIG_HOME"] = dir_ + "/config";
    env["XDG_CACHE_HOME"] = dir_ + "/cache";
    env["XDG_DATA_HOME"] = dir_ + "/data";
    env["HOME"] = dir_ + "/home";
    env["NO_AT_BRIDGE"] = "1";
    env["GSETTINGS_BACKEND"] = "memory";
    const std::string log = dir_ + "/" + Name(kind_) + ".log";
    switch (kind_) {
    case PanelKind::Lxqt:
    case PanelKind::LxqtDefault:
        // Where an LXQt session has the panel find its defaults (the package's panel.conf).
        if (kind_ == PanelKind::LxqtDefault)
            env["XDG_CONFIG_DIRS"] = "/etc:/etc/xdg:/usr/share";
        panel_ = std::make_unique<Process>(std::vector<std::string>{"lxqt-panel"}, env, log);
        if (!Eventually([&] { return bus_.HasOwner("org.kde.StatusNotifierWatcher"); }, 30000))
            throw std::runtime_error("lxqt-panel did not start its watcher");
        if (kind_ == PanelKind::LxqtDefault &&
            !Eventually([&] { return x_.SelectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; }, 30000))
            throw std::runtime_error("lxqt-panel did not start its tray");
        break;
    case PanelKind::Xfce:
        if (!settings_) {
            settings_ = std::make_unique<Process>(std::vector<std::string>{XfconfDaemon()}, env, dir_ + "/xfconfd.log");
            if (!Eventually([&] { return bus_.HasOwner("org.xfce.Xfconf"); }, 30000))
                throw std::runtime_error("xfconfd did not start");
        }
        panel_ = std::make_unique<Process>(std::vector<std::string>{"xfce4-panel"}, env, log);
        if (!Eventually([&] { return x_.SelectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; }, 30000))
            throw std::runtime_error("xfce4-panel did not start its tray");
        break;
    case PanelKind::Trayer: x_.StartTray(); break;
    }
}

void Panel::Stop()
{
    if (kind_ == PanelKind::Trayer)
        x_.StopTray();
    panel_.reset();
}

}  // namespace testing_support
