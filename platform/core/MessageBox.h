// The message box as every part of the layer opens it: the text's line breaks follow one rule
// on every backend.
#pragma once

#include <vcl/Dialogs.h>

#include <string>

namespace vcl {

// A carriage return ends a line as a line feed does; one before a line feed is the same break.
std::string MessageLines(const std::string& text);

// Shows the text, its lines so ended, in the backend's modal box; returns mrOk or mrCancel.
int OpenMessageBox(const std::string& title, const std::string& text, TMsgDlgType type);

}  // namespace vcl
