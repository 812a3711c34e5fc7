// Puts parts of a form's picture into its window.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <memory>
#include <vector>

class QWindow;

namespace vcl::qt {

class Presenter {
public:
    virtual ~Presenter() = default;
    // The parts lie inside the picture; each goes to the same place in the window, whose
    // device pixels are `ratio` times its logical ones.
    virtual void Present(const PixelBuffer& picture, const std::vector<TRect>& parts, double ratio) = 0;
};

// On X11 the pixels go straight to the window (shared memory where the server offers it);
// elsewhere through Qt's backing store.
std::unique_ptr<Presenter> NewPresenter(QWindow& window);

}  // namespace vcl::qt
