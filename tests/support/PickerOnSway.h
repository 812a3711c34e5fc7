// The program itself on a SwaySession, looked at through grim: its frame at the form's place,
// the form's pixels inside it, and a drag from the swatch bar with the virtual pointer.
#pragma once

#include "support/PositionColour.h"
#include "support/SwaySession.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

namespace testing_support {

struct PickerOnSway {
    static constexpr std::uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF, kDark = 0x808080;
    // Where the frame's top-left is, and the client area inside the frame the layer draws.
    static constexpr int kFrameX = 293, kFrameY = 133, kClientDx = 3, kClientDy = 19;

    SwaySession& sway;
    std::unique_ptr<Process> process;
    int frameX = kFrameX, frameY = kFrameY;

    explicit PickerOnSway(SwaySession& session, const std::map<std::string, std::string>& env = {})
        : sway(session), process(session.Start({HUEPICK_BINARY}, env, session.Path("huepick.log")))
    {
        if (!Shown())
            throw std::runtime_error("HUEPICK did not show its window: " + WhyNoWindow(*process));
    }
    // The magnifier's face shows once the window is mapped and painted.
    bool Shown() const
    {
        return Eventually([&] { return At(85, 85) == kFace && At(8, 168) == kLight; }, 15000);
    }
    bool Hidden() const
    {
        return Eventually([&] { return sway.PixelAt(ClientX() + 85, ClientY() + 85) == PositionColour(ClientX() + 85, ClientY() + 85); });
    }
    int ClientX() const { return frameX + kClientDx; }
    int ClientY() const { return frameY + kClientDy; }
    std::uint32_t At(int cx, int cy) const { return sway.PixelAt(ClientX() + cx, ClientY() + cy); }
    std::uint32_t Swatch() const { return At(8 + 3, 168 + 3); }
    // The pixels of the magnifier (150 x 150, inside its frame at 10, 10), row by row.
    std::vector<std::uint32_t> Magnifier() const { return sway.Capture(ClientX() + 10, ClientY() + 10, 150, 150); }
    void PressOnBar() const
    {
        sway.Pointer().Move(ClientX() + 85, ClientY() + 180);
        sway.Pointer().Down();
    }
    // Moves in a few steps from the bar, as a hand does.
    void DragTo(int x, int y) const
    {
        const int sx = ClientX() + 85, sy = ClientY() + 180;
        for (int step = 1; step <= 4; ++step)
            sway.Pointer().Move(sx + (x - sx) * step / 4, sy + (y - sy) * step / 4);
    }
    // Whether sway's tree holds a window of the program's, or one with this title.
    bool InTree(const std::string& title = {}) const
    {
        const std::string tree = sway.Message("get_tree");
        if (!title.empty())
            return std::regex_search(tree, std::regex("\"name\": ?\"" + title + "\""));
        return std::regex_search(tree, std::regex("\"pid\": ?" + std::to_string(process->Pid()) + "\\b"));
    }
};

}  // namespace testing_support
