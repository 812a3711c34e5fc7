/*
 * A text label that takes its size from its caption, measuring again whenever the caption changes.
 */
#include <vcl/PaintSurface.h>
#include <vcl/StdCtrls.h>

namespace vcl {

TLabel::TLabel(TComponent* Owner, const Props& props)
    : TControl(Owner, props.Parent, Bounds(props.Left, props.Top, 0, 0)), Caption(props.Caption, [this] {
          AdjustSize();
          Invalidate();
          CaptionChanged();
      })
{
    // A font given here counts only once ParentFont is off, and both must be set before AdjustSize
    // measures the text.
    if (props.Font) {
        Font.Store(*props.Font);
        ParentFont.Store(false);
    }
    AdjustSize();
}

void TLabel::AdjustSize()
{
    const TSize extent = TextExtent(EffectiveFont(), Caption);
    SetBounds(Left, Top, extent.cx, extent.cy);
}

void TLabel::Paint(PaintSurface& surface) const
{
    // With a parent, its colour fills the background and the label's own Color is ignored.
    surface.FillRect(ClientRect(), ColorToRGB(Parent ? *Parent->Color : *Color));
    TFont font = EffectiveFont();
    font.Color = ColorToRGB(font.Color);
    surface.DrawText(0, 0, Caption, font);
}

}  // namespace vcl
