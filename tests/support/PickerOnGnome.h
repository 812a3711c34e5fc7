// The program itself on a MutterSession: its window found through mutter's Xwayland, its pixels
// looked at through mutter's own screen cast, a drag from the swatch bar with mutter's pointer,
// and a HOME of its own to see that it writes nothing there.
#pragma once

#include "support/MutterSession.h"
#include "support/PortalDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct PickerOnGnome {
    static constexpr std::uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF;

    MutterSession& mutter;
    std::string home;
    std::unique_ptr<Process> process;
    xcb_window_t window = 0;
    WindowGeometry g;  // the client area, on the screen

    explicit PickerOnGnome(MutterSession& session)
        : mutter(session), home(session.Path("picker-home"))
    {
        std::filesystem::create_directories(home);
        process = session.Start({HUEPICK_BINARY}, {{"HOME", home}}, session.Path("huepick.log"));
        const auto w = session.X().WaitForClient("HUEPICK", process->Pid());
        if (!w)
            throw std::runtime_error("HUEPICK did not show its window: " + WhyNoWindow(*process));
        window = *w;
        const bool shown = Eventually([&] {
            g = session.X().Geometry(window);
            return g.width == 169 && At(85, 85) == kFace && At(8, 168) == kLight;
        }, 15000);
        if (!shown)
            throw std::runtime_error("HUEPICK's window does not show on the screen: " + WhyNoWindow(*process));
    }
    std::uint32_t At(int cx, int cy) const { return mutter.PixelAt(g.x + cx, g.y + cy); }
    std::uint32_t Swatch() const { return At(8 + 3, 168 + 3); }
    // The pixels of the magnifier (150 x 150, inside its frame at 10, 10), row by row.
    std::vector<std::uint32_t> Magnifier() const { return mutter.Capture(g.x + 10, g.y + 10, 150, 150); }
    // The window's own pixels as Xwayland holds them, whatever covers it on the screen (a box,
    // the dialog), or when the screen cast cannot show it.
    std::vector<std::uint32_t> OwnPixels() const { return mutter.X().CaptureWindow(window, 0, 0, g.width, g.height); }
    // The window with its frame and a margin for the frame's shadow, which the dialog finder
    // leaves alone (the magnifier may show the dialog).
    ScreenBox Box() const { return {g.x - 60, g.y - 80, g.width + 120, g.height + 140}; }
    // A hand's press: the pointer on the bar a moment before the button goes down (a press
    // at once after the move reached the window before the pointer had).
    void PressOnBar() const
    {
        mutter.Pointer().Move(g.x + 85, g.y + 180);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mutter.Pointer().Down();
    }
    // A click on the magnifier, which does nothing in the program: its window takes the focus.
    void Focus() const
    {
        mutter.Pointer().Move(g.x + 85, g.y + 85);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mutter.Pointer().Click();
    }
    // Moves in a few steps from the bar, as a hand does.
    void DragTo(int x, int y) const
    {
        const int sx = g.x + 85, sy = g.y + 180;
        for (int step = 1; step <= 4; ++step)
            mutter.Pointer().Move(sx + (x - sx) * step / 4, sy + (y - sy) * step / 4);
    }
    // The program's windows other than its own main one: its message boxes.
    std::vector<xcb_window_t> Boxes() const
    {
        std::vector<xcb_window_t> boxes;
        for (std::uint32_t w : mutter.X().Cardinals(mutter.X().Root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            const auto pids = mutter.X().Cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (w != window && !pids.empty() && static_cast<int>(pids[0]) == process->Pid())
                boxes.push_back(w);
        }
        return boxes;
    }
    // Everything in the program's HOME, which it must leave as it found it (empty).
    std::vector<std::string> HomeContents() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
            names.push_back(entry.path().string());
        return names;
    }
};

}  // namespace testing_support
