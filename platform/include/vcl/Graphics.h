// Fonts, pens, pictures and canvases.
#pragma once

#include <vcl/Classes.h>
#include <vcl/PixelBuffer.h>
#include <vcl/Property.h>
#include <vcl/Types.h>
#include <vcl/WinApi.h>

#include <string>

namespace vcl {

inline constexpr int DEFAULT_CHARSET = 1;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Height is negative for a character height in pixels, as the designer stores it.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    unsigned Style = 0;
    friend bool operator==(const TFont&, const TFont&) = default;
};

// Resolves a system colour through the desktop's colour scheme; plain colours pass unchanged.
TColor ColorToRGB(TColor color);

// 0x00BBGGRR to the 0xFFRRGGBB of a pixel buffer, and back.
constexpr std::uint32_t PixelOf(TColor plain)
{
    return 0xFF000000u | (GetRValue(plain) << 16) | (GetGValue(plain) << 8) | GetBValue(plain);
}
constexpr TColor ColorOfPixel(std::uint32_t pixel)
{
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

class TPen : public TObject {
public:
    Property<TColor> Color{clBlack};
};

// A picture loaded from the program's resources.
class TPicture : public TObject {
public:
    // Loads the BITMAP resource of that name; throws EResNotFound or EInvalidGraphic.
    void LoadFromResourceName(HINSTANCE Instance, const std::string& Name);

    int Width() const { return pixels_.Width; }
    int Height() const { return pixels_.Height; }
    const PixelBuffer& Pixels() const { return pixels_; }

    TNotifyEvent OnChange;

protected:
    void Assign(PixelBuffer pixels);

private:
    PixelBuffer pixels_;
};

// An icon from the program's resources: a picture whose transparent pixels have alpha 0.
class TIcon : public TPicture {
public:
    // Loads the ICON resource of that name; throws EResNotFound or EInvalidGraphic.
    void LoadFromResourceName(HINSTANCE Instance, const std::string& Name);
};

// Drawing on a device context. A free-standing canvas draws nowhere until Handle is set.
class TCanvas : public TObject {
    class Column;

public:
    Property<HDC> Handle{nullptr};
    TPen* const Pen = &pen_;

    // Reads one pixel: Pixels[X][Y]. CLR_INVALID where nothing can be read.
    class PixelGrid {
    public:
        explicit PixelGrid(const TCanvas& canvas) : canvas_(canvas) {}
        Column operator[](int x) const { return Column(canvas_, x); }

    private:
        const TCanvas& canvas_;
    };
    const PixelGrid Pixels{*this};

    // Stretches Source of the other canvas onto Dest of this one.
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
    void MoveTo(int X, int Y) { penPos_ = {X, Y}; }
    // Draws with the pen from the pen position up to, but not including, (X, Y).
    void LineTo(int X, int Y);
    TPoint PenPos() const { return penPos_; }

private:
    class Column {
    public:
        Column(const TCanvas& canvas, int x) : canvas_(canvas), x_(x) {}
        TColor operator[](int y) const;

    private:
        const TCanvas& canvas_;
        int x_;
    };

    TPen pen_;
    TPoint penPos_;
};

}  // namespace vcl
