// A private headless sway for one test: its outputs placed as asked, run as an unprivileged
// user (sway refuses root) with a runtime folder of its own, the test's position-coloured
// background on every output, a virtual pointer, on request a second seat with a pointer of
// its own, and on request a session bus of its own, with or without swaybar on it. Everything
// is stopped by PID when the session ends; its folder, named in every failure, keeps the logs
// of a failed test.
#pragma once

#include "Desktop.h"
#include "Process.h"
#include "PointerClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct SwayOutput {
    int width = 0, height = 0;  // the mode, as the output's own buffer lies
    int x = 0, y = 0;  // in the output layout
    double scale = 1;
    const char* transform = "normal";  // as sway names it: 90, flipped-270, ...

    // Its size in the layout: the mode turned by the transform, over the scale.
    int LayoutWidth() const { return static_cast<int>((QuarterTurn() ? height : width) / scale); }
    int LayoutHeight() const { return static_cast<int>((QuarterTurn() ? width : height) / scale); }
    bool QuarterTurn() const
    {
        const std::string t = transform;
        return t.find("90") != std::string::npos || t.find("270") != std::string::npos;
    }
    // The colour the background gives the output's device pixel (i, j), counted upright.
    std::uint32_t DeviceColour(int i, int j) const;
};

// A box in the output layout.
struct LayoutBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// What grim read: 0xRRGGBB row by row.
struct GrimPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct SwayOptions {
    std::vector<SwayOutput> outputs = {{1280, 1024, 0, 0}};
    bool bar = false;  // swaybar at the top of the first output, with a tray, on a session bus
    bool sessionBus = false;  // a session bus, without the bar
    bool secondSeat = false;  // a second seat, with a virtual pointer of its own
    // Outputs that CreateOutput adds later, in turn: sway's configuration places them as they come.
    std::vector<SwayOutput> laterOutputs = {};
};

// The pointer of the session: moves and buttons through the test's own virtual pointer.
class VirtualPointer : public PointerClient {
public:
    using PointerClient::PointerClient;
    // The layout's box, where it changed.
    void Reach(const LayoutBox& box) const
    {
        Send("box " + std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right - box.left) +
             " " + std::to_string(box.bottom - box.top));
    }
};

// The compositor stopped (SIGSTOP) while this lives: alive, its sockets open, answering
// nothing; it goes on (SIGCONT) at the end, pass or fail, so the session can stop it.
class StoppedCompositor {
public:
    explicit StoppedCompositor(int pid);
    ~StoppedCompositor();
    StoppedCompositor(const StoppedCompositor&) = delete;
    StoppedCompositor& operator=(const StoppedCompositor&) = delete;

private:
    int pid_;
};

class SwaySession {
public:
    // The session, or nothing where sway cannot start here at all, with why in `why`.
    static std::unique_ptr<SwaySession> Start(SwayOptions options, std::string& why);
    explicit SwaySession(SwayOptions options);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    const std::vector<SwayOutput>& Outputs() const { return options_.outputs; }
    // The environment of a Wayland client of this session (its display, runtime folder, sway's
    // socket and, with a bar, the session bus).
    std::map<std::string, std::string> Env() const;
    // Starts a program as the session's user, in Env() and `env`, its output to `log`; one the
    // user cannot reach (a build in a private folder) as the tests' own user.
    std::unique_ptr<Process> Start(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
                                   const std::string& log = "/dev/null", int extraFd = -1) const;
    // What `swaymsg -t TYPE` prints.
    std::string Message(const std::string& type) const;
    // Runs a sway command (`swaymsg COMMAND`); its exit code.
    int Command(const std::string& command) const;
    // The screen as grim reads it, 0xRRGGBB row by row; off the outputs black.
    std::vector<std::uint32_t> Capture(int x, int y, int width, int height) const;
    // The output's device pixels (HEADLESS-1 is the first), upright, as grim reads them.
    GrimPicture CaptureOutput(std::size_t index) const;
    // Adds the next of the later outputs at run time (`create_output`), once the background
    // shows on it; the virtual pointers reach it from then on.
    void CreateOutput();
    std::uint32_t PixelAt(int x, int y) const { return Capture(x, y, 1, 1)[0]; }
    const VirtualPointer& Pointer() const { return *pointer_; }
    // The pointer of the second seat, with a cursor of its own; only with `secondSeat`.
    const VirtualPointer& SecondPointer() const { return *secondPointer_; }
    // Stops sway until what this returns ends; the virtual pointer must not be used meanwhile.
    [[nodiscard]] std::unique_ptr<StoppedCompositor> StopCompositor() const
    {
        return std::make_unique<StoppedCompositor>(sway_->Pid());
    }
    // Takes the virtual pointer away, as when the last pointing device is unplugged.
    void UnplugPointer() { pointer_.reset(); }
    // The session bus, where there is one.
    const SessionBus* Bus() const { return bus_.get(); }

private:
    // The command that runs argv in Env() and env, as the session's user unless told otherwise.
    std::vector<std::string> AsUser(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                                    bool switchUser = true) const;
    void WaitForBackground() const;
    GrimPicture Grim(std::vector<std::string> arguments) const;
    // The layout's box, which need not hold the origin.
    LayoutBox Box() const;
    // A virtual pointer on that seat ("": the default one), its client's output to `log`.
    std::unique_ptr<VirtualPointer> StartPointer(const std::string& seat, const std::string& log) const;

    SwayOptions options_;
    std::string folder_, runtimeDir_, socket_, swaySocket_;
    unsigned user_ = 0, group_ = 0;
    std::size_t created_ = 0;  // of the later outputs
    bool switchUser_ = false;
    std::optional<::testing::ScopedTrace> logsTrace_;
    std::unique_ptr<Process> sway_;
    std::unique_ptr<Process> background_;
    std::unique_ptr<VirtualPointer> pointer_;
    std::unique_ptr<VirtualPointer> secondPointer_;
    std::unique_ptr<SessionBus> bus_;
    std::unique_ptr<Process> bar_;
};

}  // namespace testing_support
