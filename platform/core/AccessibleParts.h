// What a screen reader is told about a form's controls, which are parts of one picture and not
// windows of their own: each control's role, name and place, and which of them it sees.
#pragma once

#include <vcl/Types.h>

#include <string>
#include <vector>

namespace vcl {
class TControl;
}

namespace vcl::accessible {

enum class Role {
    None,        // not shown to a screen reader; what lies on it is shown in its place
    Frame,       // a form
    Label,       // text to read
    PushButton,  // a control that reacts to a press
    Picture,
};

Role RoleOf(const TControl& control);

// A frame's, label's or button's caption; a button without a caption of its own (a bar that
// only shows a colour) is named after what a press on it starts.
std::string NameOf(const TControl& control);

// The controls a screen reader sees directly on this one, in creation order: visible ones with
// a role, and those on visible ones without. A button's parts are the button.
std::vector<const TControl*> ChildrenOf(const TControl& control);

// The control a screen reader sees this one on: its nearest ancestor with a role.
const TControl* ParentOf(const TControl& control);

// Where the control lies on the screen, in pixels.
TRect ScreenRect(const TControl& control);

}  // namespace vcl::accessible
