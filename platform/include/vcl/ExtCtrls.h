// Panels, images, paint boxes and timers.
#pragma once

#include <vcl/Controls.h>
#include <vcl/Graphics.h>
#include <vcl/WinApi.h>

#include <memory>
#include <string>

namespace vcl {

namespace backend {
class TimerPeer;
}

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A rectangle with a classic 3-D bevel.
class TPanel : public TWinControl {
public:
    struct Props {
        TWinControl* Parent = nullptr;
        int Left = 0;
        int Top = 0;
        int Width = 0;
        int Height = 0;
        std::string Caption;
        TBevelCut BevelOuter = bvRaised;
        TBevelCut BevelInner = bvNone;
        int BevelWidth = 1;
        TColor Color = clBtnFace;
    };

    TPanel(TComponent* Owner, const Props& props);

    Property<std::string> Caption;
    Property<TBevelCut> BevelOuter;
    Property<TBevelCut> BevelInner;
    Property<int> BevelWidth;

    TRect AlignRect() const override;
    void Paint(PaintSurface& surface) const override;
};

class TImage : public TControl {
public:
    struct Props {
        TWinControl* Parent = nullptr;
        TAlign Align = alNone;
        bool Center = false;
        // The colour of the picture's bottom-left pixel is not drawn.
        bool Transparent = false;
    };

    TImage(TComponent* Owner, const Props& props);

    TPicture* const Picture = &picture_;
    const bool Center;
    const bool Transparent;

    void Paint(PaintSurface& surface) const override;

private:
    TPicture picture_;
};

// A surface the program draws on through Canvas. It keeps what was drawn, so that it can
// repaint itself.
class TPaintBox : public TControl {
public:
    struct Props {
        TWinControl* Parent = nullptr;
        TAlign Align = alNone;
    };

    TPaintBox(TComponent* Owner, const Props& props);
    ~TPaintBox() override;

    TCanvas* const Canvas = &canvas_;
    // What the canvas holds.
    const PixelBuffer& Image() const { return image_; }

    void Paint(PaintSurface& surface) const override;

protected:
    void BoundsChanged() override;

private:
    PixelBuffer image_;
    std::unique_ptr<HDC__> dc_;
    TCanvas canvas_;
};

class TTimer : public TComponent {
public:
    struct Props {
        bool Enabled = true;
        unsigned Interval = 1000;
    };

    TTimer(TComponent* Owner, const Props& props);
    ~TTimer() override;

    Property<bool> Enabled;
    // Milliseconds between ticks.
    Property<unsigned> Interval;
    TNotifyEvent OnTimer;

private:
    void Update();
    std::unique_ptr<backend::TimerPeer> peer_;
};

}  // namespace vcl
