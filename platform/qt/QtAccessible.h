// What Qt's accessibility bridge reads of a form: its window as a frame, and its controls,
// which are parts of the window's picture, as objects of their own.
#pragma once

namespace vcl {
class TControl;
}

namespace vcl::qt {

class FormWindow;

// Lets the bridge ask a form's window about the form.
void InstallAccessibleForms();

// Notices for a screen reader. While none can listen they cost the test of a flag.
void AccessibleCaptionChanged(FormWindow& window, const TControl& control);
void AccessibleControlGone(const TControl& control);

}  // namespace vcl::qt
