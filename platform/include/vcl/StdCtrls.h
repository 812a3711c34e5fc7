// Labels.
#pragma once

#include <vcl/Controls.h>

#include <optional>
#include <string>

namespace vcl {

// Sizes itself to its text and paints an opaque background in its parent's colour.
class TLabel : public TControl {
public:
    struct Props {
        TWinControl* Parent = nullptr;
        int Left = 0;
        int Top = 0;
        std::string Caption;
        // Its own font; without one the label uses its parent's.
        std::optional<TFont> Font;
    };

    TLabel(TComponent* Owner, const Props& props);

    Property<std::string> Caption;

    void Paint(PaintSurface& surface) const override;

private:
    void AdjustSize();
};

}  // namespace vcl
