#include <vcl/ScreenSource.h>

#include "../core/Backend.h"
#include "Win32.h"
#include "Win32Helper.h"

#include <algorithm>
#include <memory>

namespace vcl::win32 {

namespace {

// The virtual screen: the rectangle around every monitor, in screen pixels.
TRect VirtualScreen()
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The real screen through GDI: one BitBlt into a 32-bit DIB of just the part of the area that
// lies on the virtual screen (Wine returns only the desktop's background for a rectangle
// reaching past it); the rest stays black.
class GdiScreen final : public ScreenSource {
public:
    bool Capture(const TRect& area, PixelBuffer& out) override
    {
        PixelBuffer pixels(area.Width(), area.Height());
        const TRect screenArea = VirtualScreen();
        const TRect part{std::max(area.Left, screenArea.Left), std::max(area.Top, screenArea.Top),
                         std::min(area.Right, screenArea.Right), std::min(area.Bottom, screenArea.Bottom)};
        if (part.Right > part.Left && part.Bottom > part.Top && !Copy(part, area, pixels))
            return false;
        out = std::move(pixels);
        return true;
    }
    TPoint CursorPos() override
    {
        POINT p{};
        ::GetCursorPos(&p);
        return {p.x, p.y};
    }

private:
    // Copies the screen's part into its place in pixels, which holds the whole area.
    static bool Copy(const TRect& part, const TRect& area, PixelBuffer& pixels)
    {
        const NativeWindowDC screen(nullptr);
        const MemoryContext memory(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = part.Width();
        info.bmiHeader.biHeight = -part.Height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        const GdiObject<HBITMAP> dib(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!dib || !bits)
            return false;
        {
            const Selection selected(memory, dib);
            if (!::BitBlt(memory, 0, 0, part.Width(), part.Height(), screen, part.Left, part.Top, SRCCOPY))
                return false;
            GdiFlush();
        }
        const auto* from = static_cast<const std::uint32_t*>(bits);
        for (int y = 0; y < part.Height(); ++y, from += part.Width())
            for (int x = 0; x < part.Width(); ++x)
                pixels.At(part.Left - area.Left + x, part.Top - area.Top + y) = from[x] | 0xFF000000u;
        return true;
    }
};

}  // namespace

}  // namespace vcl::win32

namespace vcl::backend {

ScreenSource& NativeScreen()
{
    auto& screen = win32::State().screen;
    if (!screen)
        screen = std::make_unique<win32::GdiScreen>();
    return *screen;
}

std::optional<std::string> WhyScreenCannotBeRead() { return std::nullopt; }

}  // namespace vcl::backend
