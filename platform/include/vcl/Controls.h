// Controls: things with a place on a form, painted by the layer and fed mouse input.
#pragma once

#include <vcl/Classes.h>
#include <vcl/Graphics.h>
#include <vcl/Property.h>
#include <vcl/Types.h>

#include <memory>
#include <vector>

namespace vcl {

class ControlPeer;
class PaintSurface;
class TWinControl;

enum TAlign { alNone, alClient };

class TControl : public TComponent {
public:
    ~TControl() override;

    // Set at creation; a form has none.
    TWinControl* const Parent;
    // Whether Paint covers every pixel, so that nothing beneath needs painting first.
    const bool Opaque;

    // Position in the parent's client area, in pixels.
    Property<int> Left;
    Property<int> Top;
    Property<int> Width;
    Property<int> Height;
    Property<TAlign> Align;
    Property<TColor> Color;
    Property<TFont> Font;
    // True: the control uses its parent's font, and Font is ignored.
    Property<bool> ParentFont;
    Property<bool> Visible;

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    TRect BoundsRect() const { return Bounds(Left, Top, Width, Height); }
    TRect ClientRect() const { return {0, 0, Width, Height}; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TPoint ClientToScreen(TPoint point) const;
    const TFont& EffectiveFont() const;
    // Asks the platform to repaint the control (or a part of it, in client pixels).
    void Invalidate();
    void InvalidateRect(const TRect& rect);

    // This control as one that holds others; nullptr for one that cannot (cheaper than a cast
    // at every paint).
    virtual const TWinControl* AsContainer() const { return nullptr; }

    // Called by the platform.
    virtual void Paint(PaintSurface& surface) const;
    void MousePressed(TMouseButton button, TShiftState shift, TPoint client);
    void MouseReleased(TMouseButton button, TShiftState shift, TPoint client);

protected:
    TControl(TComponent* Owner, TWinControl* AParent, const TRect& bounds, bool opaque = true);
    ControlPeer* Peer() const { return peer_.get(); }
    void AttachPeer(std::unique_ptr<ControlPeer> peer);
    virtual void BoundsChanged();
    // Tells the platform, for a screen reader, that the caption shown is another one.
    void CaptionChanged();

private:
    std::unique_ptr<ControlPeer> peer_;
};

class TWinControl : public TControl {
public:
    ~TWinControl() override;

    // Child controls, in creation order.
    const std::vector<TControl*>& Controls() const { return controls_; }
    // The deepest visible control at a point of this control's client area, or this.
    TControl* ControlAtPos(TPoint client);
    // The part of the client area that aligned children fill.
    virtual TRect AlignRect() const { return ClientRect(); }
    const TWinControl* AsContainer() const override { return this; }

protected:
    using TControl::TControl;
    void BoundsChanged() override;
    void Realign();
    // A control on this one, or on one of its own, is being destroyed: whatever keeps it
    // lets it go. The form keeps the control that holds the mouse.
    virtual void Forget(const TControl& control);

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

}  // namespace vcl
