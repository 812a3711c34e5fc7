/*
 * Builds native icons and cursors from the layer's 32-bit pictures and keeps track of the cursor
 * the program shows. MakeIcon pairs a colour bitmap with a one-bit mask and gives the caller a
 * handle to own. Cursors come ready-made from the program's resources instead. The program's icon
 * and the current cursor are read from ToolkitState, so a toolkit must be up; State() throws
 * otherwise.
 */
#include <vcl/PixelBuffer.h>

#include "../core/Backend.h"
#include "Win32Helper.h"
#include "Win32Icons.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

// A cursor is the system's own, from the program's resources.
struct HCURSOR__ {
    ::HCURSOR native;
};

}  // namespace vcl

namespace vcl::backend {

// The system's own, from the program's resources; a shared cursor, never destroyed.
std::shared_ptr<HCURSOR__> LoadCursorResource(HINSTANCE, const std::string& name)
{
    // The instance passed in is ignored: the lookup is in the running executable. An unknown name
    // gives a null pointer, which SetApplicationCursor takes as the arrow.
    const ::HCURSOR native = ::LoadCursorA(GetModuleHandleA(nullptr), name.c_str());
    return native ? std::make_shared<HCURSOR__>(HCURSOR__{native}) : nullptr;
}

}  // namespace vcl::backend

namespace vcl::win32 {

::HICON MakeIcon(const PixelBuffer& picture, bool cursor, POINT hotSpot)
{
    // The V5 header can name an alpha mask, which the plain header has no field for.
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = picture.Width;
    // A negative height makes the rows run top to bottom like the picture's, so one straight copy
    // fills the section.
    header.bV5Height = -picture.Height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const NativeWindowDC screen(nullptr);
    const GdiObject<HBITMAP> colour(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                                     &bits, nullptr, 0));
    if (!colour || !bits)
        return nullptr;
    std::copy(picture.Pixels.begin(), picture.Pixels.end(), static_cast<std::uint32_t*>(bits));

    // The mask: one bit a pixel, rows padded to 16 bits, set where transparent.
    const int stride = (picture.Width + 15) / 16 * 2;
    // A width of 17 gives a stride of 4 bytes, a width of 16 gives 2. Pixel x = 10 is bit 0x20 of
    // byte 1 in its row, as the leftmost pixel is the highest bit. Only alpha 0 sets a bit;
    // partial alpha stays with the colour bitmap.
    std::vector<unsigned char> maskBits(static_cast<std::size_t>(stride) * picture.Height, 0);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            if ((picture.At(x, y) >> 24) == 0)
                maskBits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    const GdiObject<HBITMAP> mask(CreateBitmap(picture.Width, picture.Height, 1, 1, maskBits.data()));

    ICONINFO info{};
    info.fIcon = !cursor;
    info.xHotspot = static_cast<DWORD>(hotSpot.x);
    info.yHotspot = static_cast<DWORD>(hotSpot.y);
    info.hbmMask = mask;
    info.hbmColor = colour;
    // CreateIconIndirect copies both bitmaps, so the guards may delete theirs on return. The hot
    // spot counts only for a cursor.
    return CreateIconIndirect(&info);
}

::HICON ProgramIcon() { return State().programIcon.get(); }

::HCURSOR CurrentCursor() { return State().cursor; }

}  // namespace vcl::win32

namespace vcl::backend {

void SetApplicationCursor(HCURSOR__* cursor)
{
    // The native handle is stored, not the wrapper. SetCursor then changes the pointer at once,
    // without waiting for the next mouse move.
    win32::State().cursor = cursor ? cursor->native : nullptr;
    ::SetCursor(cursor ? cursor->native : ::LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace vcl::backend
