// The magnifier's surface asks for a repaint of what drawing really changed, once the event
// that drew is done.
#include "core/DeviceContext.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vcl;

namespace {

struct Surface {
    PixelBuffer pixels{150, 150, 0xFF808080u};
    std::vector<TRect> repaints;
    // Declared last, so the pixels and the list exist before it and outlive it. The callback holds
    // this object's address, so a Surface must not be copied or moved.
    MemoryDC dc{pixels, [this](const TRect& r) { repaints.push_back(r); }};

    // Right and Bottom are excluded, and each row is one Write. Nothing is clipped here: {140, -5,
    // 160, 3} passes rows from -5 and 20 pixels across, leaving the cut to the device context.
    void Fill(const TRect& r, std::uint32_t pixel)
    {
        const std::vector<std::uint32_t> run(static_cast<std::size_t>(r.Width()), pixel);
        for (int y = r.Top; y < r.Bottom; ++y)
            dc.Write(r.Left, y, run.data(), r.Width());
    }
    std::vector<TRect> AfterTheEvent()
    {
        QApplication::processEvents();
        return repaints;
    }
};

}  // namespace

TEST(MagnifierRepaint, OnlyWhatReallyChangedIsRepainted)
{
    struct Case {
        const char* name;
        std::function<void(Surface&)> draw;
        std::vector<TRect> expected;
    };
    const std::uint32_t grey = 0xFF808080u, red = 0xFFFF0000u, white = 0xFFFFFFFFu;
    const Case cases[] = {
        {"the same pixels again", [&](Surface& s) { s.Fill({0, 0, 150, 150}, grey); }, {}},
        {"drawn over, then drawn back",
         [&](Surface& s) {
             // Two separate writes that both change pixels, yet the net change is none: the
             // comparison is with the state before the event.
             s.Fill({75, 75, 84, 84}, red);
             s.Fill({75, 75, 84, 84}, grey);
         },
         {}},
        {"a marker drawn again over its old self",
         [&](Surface& s) {
             s.Fill({75, 75, 84, 76}, white);
             // If this unchanged pixel counted, the expected rectangle would have to reach out to
             // the corner at 0, 0.
             s.dc.Write(0, 0, &grey, 1);  // nothing
             s.Fill({75, 75, 84, 76}, red);
             s.Fill({75, 75, 84, 76}, white);
         },
         {{75, 75, 84, 76}}},
        {"a small change", [&](Surface& s) { s.Fill({10, 20, 13, 22}, red); }, {{10, 20, 13, 22}}},
        {"partly off the surface", [&](Surface& s) { s.Fill({140, -5, 160, 3}, red); }, {{140, 0, 150, 3}}},
        {"a change all over", [&](Surface& s) { s.Fill({0, 0, 150, 150}, red); }, {{0, 0, 150, 150}}},
    };
    for (const Case& c : cases) {
        // A new surface for each case, since the list of repaints is never cleared.
        Surface s;
        c.draw(s);
        EXPECT_EQ(s.AfterTheEvent(), c.expected) << c.name;
    }
}

TEST(MagnifierRepaint, NothingIsAskedOfASurfaceThatIsGone)
{
    std::vector<TRect> repaints;
    {
        // The inner block destroys the context with its repaint still pending, before the event
        // loop runs; the list outside survives to show whether a call came.
        PixelBuffer pixels(10, 10);
        MemoryDC dc(pixels, [&](const TRect& r) { repaints.push_back(r); });
        const std::uint32_t red = 0xFFFF0000u;
        dc.Write(1, 1, &red, 1);
    }
    QApplication::processEvents();
    EXPECT_TRUE(repaints.empty());
}

TEST(MagnifierRepaint, NothingIsAskedOfASurfaceThatGoesWhileTheRepaintsBeforeItRun)
{
    PixelBuffer first(10, 10), second(10, 10);
    std::vector<TRect> secondRepaints;
    auto later = std::make_unique<MemoryDC>(second, [&](const TRect& r) { secondRepaints.push_back(r); });
    MemoryDC earlier(first, [&](const TRect&) { later.reset(); });
    const std::uint32_t red = 0xFFFF0000u;
    // This write comes first so that its repaint runs first and destroys the other context while
    // that one's repaint is still waiting.
    earlier.Write(1, 1, &red, 1);
    later->Write(1, 1, &red, 1);
    QApplication::processEvents();
    // Shows that the first callback did run; otherwise the empty list below would prove nothing.
    EXPECT_EQ(later, nullptr);
    EXPECT_TRUE(secondRepaints.empty());
}
