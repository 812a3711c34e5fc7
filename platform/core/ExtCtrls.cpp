/*
 * Implements a bevelled panel, a picture, a drawing box and a timer. The panel and the picture
 * draw straight from their properties in Paint. The drawing box keeps its own image: its canvas
 * draws through a MemoryDC, whose journal invalidates what changed once the event is done, and
 * Paint then shows the image. Timer ticks go through dispatch::Call, so an exception from OnTimer
 * does not reach the toolkit.
 */
#include "Backend.h"
#include "Dispatch.h"
#include "DeviceContext.h"

#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/PaintSurface.h>

#include <optional>

namespace vcl {

namespace {

// One ring of a classic 3-D edge: light on top and left, dark on bottom and right, the
// dark one taking the top-right and bottom-left corners.
void DrawFrame3D(PaintSurface& surface, TRect& rect, TColor topLeft, TColor bottomRight, int width)
{
    // Each ring shrinks rect by a pixel on every side, leaving the caller the area inside. The
    // dark or light bottomRight strips are drawn last because the left strip also covers the
    // bottom-left corner.
    for (int i = 0; i < width; ++i) {
        const auto [l, t, r, b] = rect;
        surface.FillRect({l, t, r - 1, t + 1}, topLeft);
        surface.FillRect({l, t, l + 1, b}, topLeft);
        surface.FillRect({r - 1, t, r, b}, bottomRight);
        surface.FillRect({l, b - 1, r, b}, bottomRight);
        rect = {l + 1, t + 1, r - 1, b - 1};
    }
}

void DrawBevel(PaintSurface& surface, TRect& rect, TBevelCut cut, int width)
{
    if (cut == bvNone)
        return;
    const TColor light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
    if (cut == bvRaised)
        DrawFrame3D(surface, rect, light, dark, width);
    else
        DrawFrame3D(surface, rect, dark, light, width);
}

}  // namespace

TPanel::TPanel(TComponent* Owner, const Props& props)
    : TWinControl(Owner, props.Parent, Bounds(props.Left, props.Top, props.Width, props.Height)),
      Caption(props.Caption, [this] {
          Invalidate();
          CaptionChanged();
      }),
      BevelOuter(props.BevelOuter, [this] { Invalidate(); }),
      BevelInner(props.BevelInner, [this] { Invalidate(); }),
      BevelWidth(props.BevelWidth, [this] {
          Invalidate();
          Realign();
      })
{
    Color.Store(props.Color);
}

TRect TPanel::AlignRect() const
{
    // Matches what Paint leaves inside the bevels: two bevels of width 2 inset the children by 4,
    // one by 2, none by 0.
    const int inset = ((BevelOuter != bvNone) + (BevelInner != bvNone)) * BevelWidth;
    return {inset, inset, Width - inset, Height - inset};
}

void TPanel::Paint(PaintSurface& surface) const
{
    TRect rect = ClientRect();
    DrawBevel(surface, rect, BevelOuter, BevelWidth);
    DrawBevel(surface, rect, BevelInner, BevelWidth);
    surface.FillRect(rect, ColorToRGB(Color));
    const std::string& caption = Caption;
    if (caption.find_first_not_of(' ') == std::string::npos)
        return;
    // Copied because the colour is resolved to RGB for drawing, while the font itself may belong
    // to a parent.
    TFont font = EffectiveFont();
    font.Color = ColorToRGB(font.Color);
    const TSize extent = TextExtent(font, caption);
    // Centred on the whole panel rather than inside the bevels; text wider than the panel starts
    // at a negative x.
    surface.DrawText((Width - extent.cx) / 2, (Height - extent.cy) / 2, caption, font);
}

TImage::TImage(TComponent* Owner, const Props& props)
    // Whatever the picture leaves uncovered shows what lies beneath.
    : TControl(Owner, props.Parent, {}, false), Center(props.Center), Transparent(props.Transparent)
{
    picture_.OnChange = [this](TObject*) { Invalidate(); };
    Align = props.Align;
}

void TImage::Paint(PaintSurface& surface) const
{
    const PixelBuffer& pixels = Picture->Pixels();
    if (pixels.Width == 0 || pixels.Height == 0)
        return;
    const int x = Center ? (Width - pixels.Width) / 2 : 0;
    const int y = Center ? (Height - pixels.Height) / 2 : 0;
    std::optional<TColor> transparent;
    // The bottom-left pixel names the colour left undrawn; the size check above ensures that it
    // exists.
    if (Transparent)
        transparent = ColorOfPixel(pixels.At(0, pixels.Height - 1));
    surface.DrawPixels(x, y, pixels, transparent);
}

TPaintBox::TPaintBox(TComponent* Owner, const Props& props)
    : TControl(Owner, props.Parent, {}),
      dc_(std::make_unique<MemoryDC>(image_, [this](const TRect& rect) { InvalidateRect(rect); }))
{
    canvas_.Handle = dc_.get();
    // Must follow the creation of dc_: alignment can resize the box at once, and BoundsChanged
    // then uses dc_.
    Align = props.Align;
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::BoundsChanged()
{
    TControl::BoundsChanged();
    // A mere move keeps the drawing; a change of size discards it.
    if (image_.Width == Width && image_.Height == Height)
        return;
    // Until something is drawn the box shows what lies beneath it.
    const TColor beneath = ColorToRGB(Parent ? *Parent->Color : *Color);
    // Assigned in place, since the MemoryDC holds a reference to image_. It must then be told that
    // its remembered copy is gone, or a later stretch could skip pixels that are no longer there.
    image_ = PixelBuffer(Width, Height, PixelOf(beneath));
    static_cast<MemoryDC&>(*dc_).Replaced();
}

void TPaintBox::Paint(PaintSurface& surface) const { surface.DrawPixels(0, 0, image_, std::nullopt); }

TTimer::TTimer(TComponent* Owner, const Props& props)
    : TComponent(Owner),
      Enabled(props.Enabled, [this] { Update(); }),
      Interval(props.Interval, [this] { Update(); }),
      peer_(backend::NewTimerPeer([this] {
          dispatch::Call([this] {
              if (OnTimer)
                  OnTimer(this);
          });
      }))
{
    Update();
}

TTimer::~TTimer() = default;

void TTimer::Update()
{
    // An Interval of 0 stops the timer even while Enabled. Changing Interval on a running timer
    // calls Start again with no Stop between.
    if (Enabled && Interval > 0)
        peer_->Start(Interval);
    else
        peer_->Stop();
}

}  // namespace vcl
