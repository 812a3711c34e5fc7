// What Qt's accessibility bridge reads of a form: its window as a frame, and its controls,
// which are parts of the window's picture, as objects of their own.
#pragma once

namespace vcl {
class TControl;
class TForm;
}

namespace vcl::qt {

class FormWindow;

// Lets the bridge ask a form's window about the form.
void InstallAccessibleForms();

// Notices for a screen reader. While none can listen they cost the test of a flag.
void AccessibleCaptionChanged(FormWindow& window, const TControl& control);
// The same for a form on a layer surface, which is no Qt window: from its first caption on,
// the application lists its frame.
void AccessibleLayerCaptionChanged(const TForm& form, const TControl& control);
// A control, or a form on a layer surface, going.
void AccessibleControlGone(const TControl& control);

}  // namespace vcl::qt
