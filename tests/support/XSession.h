// A private desktop for one test program: its own Xvfb on a display number the server picks,
// a window manager, and optionally a tray; all stopped by PID when the session ends. Its
// folder, named after the test, holds their logs; it is kept, and named in every failure
// message, when the test fails.
#pragma once

#include "Process.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct XSessionOptions {
    // The Xvfb screen.
    std::string screen = "1280x1024x24";
    // More X screens of the same server (:N.1, :N.2, ...), as WxHxD.
    std::vector<std::string> moreScreens;
    // Further options for Xvfb (say, "-maxclients", "64").
    std::vector<std::string> serverOptions;
    // Monitors as WxH+X+Y: given two or more, the session is a Xephyr server inside the Xvfb,
    // with one root window across all of them (Xinerama).
    std::vector<std::string> monitors;
    // As WxH: the session is a Xephyr server of this size inside the Xvfb, resizable by
    // ResizeScreen (Xvfb's own screen cannot shrink below its one mode).
    std::string resizableScreen;
    // Pointer and buttons on the test's own connection instead of through xdotool: for a server
    // that takes no further client. Events follow each other at once there, faster than a hand.
    bool directInput = false;
    bool windowManager = true;
    // Which one: openbox, or i3 (which sets no _NET_FRAME_EXTENTS), with no bar of its own.
    enum class WindowManager { Openbox, I3 } windowManagerKind = WindowManager::Openbox;
    bool tray = false;
    // An X server already running (a compositor's Xwayland) and its cookie file: the session
    // starts no server and no window manager, and only looks and asks.
    std::string display, xauthority;
};

struct CursorShape {
    int width = 0, height = 0, xhot = 0, yhot = 0;
    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

// 0xRRGGBB of the pattern pixel at (x, y) of the pattern window.
using PatternFn = std::function<std::uint32_t(int x, int y)>;

struct WindowGeometry {
    int x = 0, y = 0;  // client area, root coordinates
    int width = 0, height = 0;
};

class XSession {
public:
    explicit XSession(XSessionOptions options = {});
    ~XSession();

    const std::string& Display() const { return display_; }
    // The X server the display belongs to (the nested one, where there is one).
    const Process& Server() const { return nested_ ? *nested_ : *server_; }
    // A file in the session's folder: a log of a program the test starts, a picture it saves.
    std::string Path(const std::string& name) const { return runtimeDir_ + "/" + name; }
    // The environment a program needs to run on this display.
    std::map<std::string, std::string> Env() const;
    xcb_connection_t* Connection() const { return connection_; }
    xcb_window_t Root() const { return root_; }
    xcb_window_t Root(int screen) const;

    // Starts or stops the tray (trayer) on its own.
    void StartTray();
    void StopTray();

    xcb_atom_t Atom(const std::string& name) const;
    xcb_window_t SelectionOwner(const std::string& selection) const;
    std::vector<std::uint32_t> Cardinals(xcb_window_t w, const std::string& property, xcb_atom_t type) const;
    std::string Text(xcb_window_t w, const std::string& property) const;
    // A managed top-level window with this title (and this process's _NET_WM_PID, if given).
    std::optional<xcb_window_t> FindClient(const std::string& title, std::optional<int> pid = {}) const;
    std::optional<xcb_window_t> WaitForClient(const std::string& title, std::optional<int> pid = {},
                                              int timeoutMs = 10000) const;
    bool IsViewable(xcb_window_t w) const;
    xcb_window_t Parent(xcb_window_t w) const;
    // Any window with this WM_NAME, managed or not, on one of the X screens.
    std::optional<xcb_window_t> FindNamed(const std::string& title, int screen = 0) const;
    // The tray icon window of a process, once a tray has embedded it.
    std::optional<xcb_window_t> DockedIcon(int pid) const;
    // Clicks with a button at a place, or at the centre of a window: once, or twice as a
    // double click.
    void ClickAt(int x, int y, int button, bool twice = false) const;
    void ClickOn(xcb_window_t w, int button, bool twice = false) const;
    WindowGeometry Geometry(xcb_window_t w) const;
    // left, right, top, bottom
    std::vector<std::uint32_t> FrameExtents(xcb_window_t w) const;
    // Root pixels as 0xRRGGBB, row by row, each channel scaled from the screen's own width.
    std::vector<std::uint32_t> Capture(int x, int y, int width, int height, int screen = 0) const;
    std::uint32_t PixelAt(int x, int y) const { return Capture(x, y, 1, 1)[0]; }
    // A window's own pixels, in its own coordinates (what Xwayland holds of an X11 window).
    std::vector<std::uint32_t> CaptureWindow(xcb_window_t w, int x, int y, int width, int height) const;
    void SavePng(const std::string& path, int x, int y, int width, int height) const;

    // A window of the test's own at a fixed place, not managed by the window manager, showing
    // the pattern; the X server repaints it by itself. Repaint shows a new pattern.
    xcb_window_t ShowPattern(int x, int y, int width, int height, const PatternFn& pattern);
    void Repaint(xcb_window_t w, int width, int height, const PatternFn& pattern);
    // A window of one pixel value as the screen holds it (any depth), on any of its screens.
    xcb_window_t ShowSolid(int x, int y, int width, int height, std::uint32_t pixelValue, int screen = 0);
    // The screen's new size, as `xrandr -s` sets it (a session with a resizable screen).
    void ResizeScreen(int width, int height) const;
    // The cursor the X server shows now (XFixes).
    CursorShape Cursor() const;

    // The pointer warped and buttons through XTest (xdotool, or the test's own connection).
    void MouseMove(int x, int y, int screen = 0) const;
    void MouseDown(int button = 1) const;
    void MouseUp(int button = 1) const;
    // Asks the window manager to close a window, as its close box does ...
    void RequestClose(xcb_window_t w) const;
    // ... to minimise it, as its minimise button does ...
    void RequestMinimise(xcb_window_t w) const;
    // ... and to show and activate it, as a taskbar does.
    void RequestActivate(xcb_window_t w) const;

private:
    void WaitUntilManaging();
    void MessageToWindowManager(xcb_window_t w, const std::string& type, std::uint32_t first, std::uint32_t second) const;
    // Starts an X server that reports its display number on a pipe.
    std::unique_ptr<Process> StartServer(std::vector<std::string> argv, const std::string& log, std::string& display);

    std::string display_, xauthority_;
    std::string runtimeDir_;
    std::optional<::testing::ScopedTrace> logsTrace_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> nested_;
    std::unique_ptr<Process> windowManager_;
    std::unique_ptr<Process> tray_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool directInput_ = false;
};

// Pixels 0xRRGGBB, row by row, saved as a PNG picture (as PPM where ImageMagick is missing).
void SavePixels(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height);

// A new folder in the temporary folder (or in `parent`) for a session's logs, named after the
// running test.
std::string MakeTestFolder(const std::string& parent = {});
// A test fails on any sanitizer report in the logs (*.log) of the programs it started.
void ExpectNoSanitizerReport(const std::string& folder);
// At a session's end, once its programs are stopped: their logs checked for sanitizer reports,
// and the folder removed, unless the test failed (its logs are kept for reading).
void EndTestFolder(const std::string& folder);

// Waits until the condition holds, polling; false when the time ran out.
template <class Condition>
bool Eventually(Condition condition, int timeoutMs = 5000);

}  // namespace testing_support

#include "XSession.inl"
