// Where controls live: each form is one platform window showing one picture that the layer
// paints, and each control on it is a part of that picture. A change is repainted into the
// picture once the event is done, and only the rectangles it touched go to the screen.
#pragma once

#include "AfterEvent.h"
#include "Backend.h"

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <memory>
#include <vector>

namespace vcl {

class FormPart;

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    // Position in the parent's client area (a form: frame position and client size).
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Schedules a repaint of a part of the client area, once the current event is done.
    virtual void Invalidate(const TRect& client) = 0;
    // The client area's top-left corner in screen pixels.
    virtual TPoint ClientOrigin() const = 0;
    // The client area's top-left corner on the form's picture.
    virtual TPoint PictureOffset() const = 0;
    virtual FormPart& Form() = 0;
};

class FormPart final : public ControlPeer {
public:
    explicit FormPart(TForm& form);
    void SetBounds(const TRect& bounds) override;
    void SetVisible(bool visible) override;
    void Invalidate(const TRect& client) override;
    TPoint ClientOrigin() const override { return window_->ClientOrigin(); }
    TPoint PictureOffset() const override { return {}; }
    FormPart& Form() override { return *this; }

    backend::WindowPeer& Window() const { return *window_; }
    const PixelBuffer& Picture() const { return picture_; }
    // The window needs its pixels again (mapped, uncovered).
    void Exposed();

private:
    void Repaint();

    TForm& form_;
    std::unique_ptr<backend::WindowPeer> window_;
    PixelBuffer picture_;
    // What waits to be painted, and what is being painted: both keep their memory.
    std::vector<TRect> dirty_, painting_;
    AfterEventJob repaint_{[this] { Repaint(); }};
};

class ControlPart final : public ControlPeer {
public:
    ControlPart(TControl& control, ControlPeer& parent) : control_(control), parent_(parent), form_(parent.Form()) {}
    void SetBounds(const TRect& bounds) override;
    void SetVisible(bool visible) override;
    void Invalidate(const TRect& client) override;
    TPoint ClientOrigin() const override;
    TPoint PictureOffset() const override;
    FormPart& Form() override { return form_; }

private:
    // The control's place on the form's picture.
    TRect OnPicture() const;

    TControl& control_;
    ControlPeer& parent_;
    FormPart& form_;
    TRect bounds_;
};

}  // namespace vcl
