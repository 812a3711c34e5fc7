// Qt makes a runtime folder where the session has none, while its application starts.
#pragma once

#include <optional>
#include <string>

namespace vcl::qt {

// While one lives, Qt makes no runtime folder. Where XDG_RUNTIME_DIR is unset or names no
// folder of the user's own with mode 0700, Qt would make one (the missing folder, or
// runtime-USER in TMPDIR) only to look for a file in it as its application starts; the program
// writes nothing anywhere, so meanwhile the environment leaves Qt nowhere to make it, and Qt's
// complaints about that are not shown.
// Made before the application object and gone once it exists.
class RuntimeFolderWithheld {
public:
    RuntimeFolderWithheld();
    ~RuntimeFolderWithheld();
    RuntimeFolderWithheld(const RuntimeFolderWithheld&) = delete;
    RuntimeFolderWithheld& operator=(const RuntimeFolderWithheld&) = delete;

private:
    bool withheld_ = false;
    std::optional<std::string> runtimeDir_, tmpDir_;
};

}  // namespace vcl::qt
