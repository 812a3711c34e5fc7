#include <vcl/ScreenSource.h>

#include "../core/Backend.h"
#include "Win32.h"

namespace vcl::win32 {

namespace {

// The real screen through GDI: one BitBlt of just the area into a 32-bit DIB.
class GdiScreen final : public ScreenSource {
public:
    void Capture(const TRect& area, PixelBuffer& out) override
    {
        out = PixelBuffer(area.Width(), area.Height());
        if (area.IsEmpty())
            return;
        const NativeWindowDC screen(nullptr);
        const MemoryContext memory(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = area.Width();
        info.bmiHeader.biHeight = -area.Height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        const GdiObject<HBITMAP> dib(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!dib || !bits)
            return;
        {
            const Selection selected(memory, dib);
            ::BitBlt(memory, 0, 0, area.Width(), area.Height(), screen, area.Left, area.Top, SRCCOPY);
            GdiFlush();
        }
        const auto* from = static_cast<const std::uint32_t*>(bits);
        for (std::size_t i = 0; i < out.Pixels.size(); ++i)
            out.Pixels[i] = from[i] | 0xFF000000u;
    }
    TPoint CursorPos() override
    {
        POINT p{};
        ::GetCursorPos(&p);
        return {p.x, p.y};
    }
};

}  // namespace

}  // namespace vcl::win32

namespace vcl::backend {

ScreenSource& NativeScreen()
{
    static win32::GdiScreen screen;
    return screen;
}

}  // namespace vcl::backend
