/*
 * Keeps a tree of controls in step with the peers that show them. Property callbacks move the
 * peer, show or hide it, or ask for a repaint, and a container whose bounds change also lays out
 * its alClient children. A control enters its parent's list when built and leaves it when
 * destroyed. Mouse positions are resolved down the tree by ControlAtPos, each level working in its
 * own client pixels.
 */
#include "Parts.h"

#include <vcl/Controls.h>
#include <vcl/Forms.h>

#include <algorithm>

namespace vcl {

TControl::TControl(TComponent* Owner, TWinControl* AParent, const TRect& bounds, bool opaque)
    : TComponent(Owner),
      Parent(AParent),
      Opaque(opaque),
      Left(bounds.Left, [this] { BoundsChanged(); }),
      Top(bounds.Top, [this] { BoundsChanged(); }),
      Width(bounds.Width(), [this] { BoundsChanged(); }),
      Height(bounds.Height(), [this] { BoundsChanged(); }),
      Align(alNone, [this] {
          // Realign moves alClient children and no others, so going back to alNone leaves the
          // control where it last was.
          if (Parent)
              Parent->Realign();
      }),
      Color(clBtnFace, [this] { Invalidate(); }),
      Font(TFont{}, [this] { Invalidate(); }),
      ParentFont(true, [this] { Invalidate(); }),
      Visible(true, [this] {
          if (peer_)
              peer_->SetVisible(Visible);
      })
{
    if (Parent) {
        Parent->controls_.push_back(this);
        peer_ = std::make_unique<ControlPart>(*this, *Parent->Peer());
        peer_->SetBounds(BoundsRect());
    }
}

TControl::~TControl()
{
    // The peer is the way to the window, so the window is told before the peer is reset. Derived
    // parts are already destroyed here, and virtual calls on this control reach TControl's own
    // versions.
    if (peer_ && Parent)
        peer_->Form().Window().ControlGone(*this);
    peer_.reset();
    if (Parent) {
        std::erase(Parent->controls_, this);
        Parent->Forget(*this);
    }
}

void TControl::AttachPeer(std::unique_ptr<ControlPeer> peer)
{
    peer_ = std::move(peer);
    peer_->SetBounds(BoundsRect());
}

// Unchanged bounds return early, so a Realign that moves nothing stops here instead of walking
// further down the tree.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Stored together so that the platform sees one move, not four.
    if (BoundsRect() == Bounds(ALeft, ATop, AWidth, AHeight))
        return;
    Left.Store(ALeft);
    Top.Store(ATop);
    Width.Store(AWidth);
    Height.Store(AHeight);
    BoundsChanged();
}

void TControl::BoundsChanged()
{
    if (peer_)
        peer_->SetBounds(BoundsRect());
}

void TControl::CaptionChanged()
{
    if (peer_)
        peer_->Form().Window().CaptionChanged(*this);
}

TPoint TControl::ClientToScreen(TPoint point) const
{
    const TPoint origin = peer_ ? peer_->ClientOrigin() : TPoint{};
    return {origin.X + point.X, origin.Y + point.Y};
}

// Climbs while ParentFont is set; a control without a parent uses its own Font whatever ParentFont
// says.
const TFont& TControl::EffectiveFont() const { return (ParentFont && Parent) ? Parent->EffectiveFont() : *Font; }

void TControl::Invalidate() { InvalidateRect(ClientRect()); }

void TControl::InvalidateRect(const TRect& rect)
{
    if (peer_)
        peer_->Invalidate(rect);
}

void TControl::Paint(PaintSurface&) const {}

void TControl::MousePressed(TMouseButton button, TShiftState shift, TPoint client)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, client.X, client.Y);
}

void TControl::MouseReleased(TMouseButton button, TShiftState shift, TPoint client)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, client.X, client.Y);
}

// Each child erases itself from controls_ in ~TControl, which is what ends this loop.
TWinControl::~TWinControl()
{
    // Children go before this control's own peer, which their peers live in.
    while (!controls_.empty())
        delete controls_.back();
}

void TWinControl::Forget(const TControl& control)
{
    if (Parent)
        Parent->Forget(control);
}

TControl* TWinControl::ControlAtPos(TPoint client)
{
    // Searched from the back, so the child added last wins where siblings overlap. A container
    // that is hit but has no child there returns itself.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* child = *it;
        if (!child->Visible || !child->BoundsRect().Contains(client))
            continue;
        const TPoint inChild{client.X - child->Left, client.Y - child->Top};
        if (auto* win = dynamic_cast<TWinControl*>(child))
            return win->ControlAtPos(inChild);
        return child;
    }
    return this;
}

void TWinControl::BoundsChanged()
{
    TControl::BoundsChanged();
    Realign();
}

void TWinControl::Realign()
{
    const TRect area = AlignRect();
    // Each alClient child gets the same whole area; two of them cover one another.
    for (TControl* child : controls_)
        if (child->Align == alClient)
            child->SetBounds(area.Left, area.Top, area.Width(), area.Height());
}

}  // namespace vcl
