/*
 * Turns changes on a form into repainted rectangles of one picture and hands those to the window.
 * A control's part moves its rectangle by its parents' offsets and passes it to the form's part,
 * which merges it into a list of areas that do not overlap and asks for a repaint. The repaint
 * paints the control tree into the picture for each area, then presents the areas together.
 */
#include "Parts.h"

#include "Dispatch.h"
#include "ImageSurface.h"
#include "Rects.h"

#include <vcl/Controls.h>
#include <vcl/Forms.h>

namespace vcl {

namespace {

// Paints a control and what lies on it, back to front, inside clip; origin is the control's
// client origin on the picture.
void PaintTree(const TControl& control, TPoint origin, const TRect& clip, PixelBuffer& picture)
{
    const TWinControl* container = control.AsContainer();
    const auto placeOf = [&](const TControl& child) { return Offset(child.BoundsRect(), origin); };
    if (container) {
        // When the topmost child there covers the whole area, nothing beneath it shows.
        const auto& children = container->Controls();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const TControl& child = **it;
            if (!child.Visible || Intersection(placeOf(child), clip).IsEmpty())
                continue;
            const TRect place = placeOf(child);
            if (child.Opaque && Holds(place, clip)) {
                PaintTree(child, {place.Left, place.Top}, clip, picture);
                return;
            }
            // Only the topmost visible child touching the clip is tested; if it does not cover the
            // clip, the full pass below paints everything.
            break;
        }
    }
    ImageSurface surface(picture, clip, origin);
    dispatch::Paint(control, surface);
    if (!container)
        return;
    for (const TControl* child : container->Controls()) {
        const TRect place = placeOf(*child);
        const TRect area = Intersection(place, clip);
        if (child->Visible && !area.IsEmpty())
            PaintTree(*child, {place.Left, place.Top}, area, picture);
    }
}

}  // namespace

FormPart::FormPart(TForm& form) : form_(form), window_(backend::NewWindowPeer(form)) {}

void FormPart::SetBounds(const TRect& bounds)
{
    window_->SetBounds(bounds);
    if (picture_.Width == bounds.Width() && picture_.Height == bounds.Height())
        return;
    picture_ = PixelBuffer(bounds.Width(), bounds.Height());
    Invalidate({0, 0, picture_.Width, picture_.Height});
}

void FormPart::SetVisible(bool visible) { window_->SetVisible(visible); }

void FormPart::Invalidate(const TRect& client)
{
    TRect area = Intersection(client, {0, 0, picture_.Width, picture_.Height});
    if (area.IsEmpty())
        return;
    // Overlapping areas become one, so that no pixel is painted twice.
    for (auto it = dirty_.begin(); it != dirty_.end();) {
        if (Intersection(*it, area).IsEmpty()) {
            ++it;
            continue;
        }
        // The grown area may reach rectangles already passed, so the search starts again. With
        // (0,10,10,20) and (15,0,25,30) waiting, a new (5,0,20,5) misses the first, grows to
        // (5,0,25,30) with the second, and now meets the first.
        area = Union(area, *it);
        dirty_.erase(it);
        it = dirty_.begin();
    }
    dirty_.push_back(area);
    repaint_.Ask();
}

void FormPart::Exposed()
{
    // While a repaint waits, the picture is out of date, so all of it joins that repaint instead
    // of being presented as it is.
    if (repaint_.Waiting())
        Invalidate({0, 0, picture_.Width, picture_.Height});
    else
        window_->Present(picture_, {{0, 0, picture_.Width, picture_.Height}});
}

void FormPart::Repaint()
{
    // What a paint asks for meanwhile goes to dirty_ again, for the next repaint.
    std::swap(dirty_, painting_);
    // Usually empty already; this drops areas left in painting_ by a repaint that an exception cut
    // short.
    dirty_.clear();
    for (const TRect& part : painting_)
        PaintTree(form_, {0, 0}, part, picture_);
    if (!painting_.empty())
        window_->Present(picture_, painting_);
    painting_.clear();
}

TRect ControlPart::OnPicture() const { return Offset(bounds_, parent_.PictureOffset()); }

void ControlPart::SetBounds(const TRect& bounds)
{
    if (bounds == bounds_)
        return;
    // OnPicture() depends on bounds_, so the old place must be marked before the new bounds are
    // stored, and the new place after.
    Form().Invalidate(OnPicture());
    bounds_ = bounds;
    Form().Invalidate(OnPicture());
}

// The flag is not needed: PaintTree reads the control's own Visible, and showing or hiding dirties
// the same place.
void ControlPart::SetVisible(bool) { Form().Invalidate(OnPicture()); }

void ControlPart::Invalidate(const TRect& client)
{
    Form().Invalidate(Intersection(Offset(client, PictureOffset()), OnPicture()));
}

TPoint ControlPart::PictureOffset() const
{
    const TPoint parent = parent_.PictureOffset();
    return {parent.X + bounds_.Left, parent.Y + bounds_.Top};
}

TPoint ControlPart::ClientOrigin() const
{
    const TPoint form = form_.ClientOrigin(), offset = PictureOffset();
    return {form.X + offset.X, form.Y + offset.Y};
}

}  // namespace vcl
