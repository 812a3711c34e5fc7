/*
 * Checks the session's runtime folder before Qt's application starts and, where it does not fit,
 * changes the environment and filters Qt's warnings until the object is destroyed. The constructor
 * saves both variables before touching them; the destructor puts the earlier message handler and
 * the values back.
 */
#include "RuntimeFolder.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vcl::qt {

namespace {

QtMessageHandler passOn = nullptr;

void DropRuntimeFolderComplaints(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    passOn(type, context, message);
}

std::optional<std::string> Env(const char* name)
{
    // Copied, since a later setenv may invalidate what getenv returned. nullopt keeps unset apart
    // from empty, so Restore can bring back either.
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
}

}  // namespace

RuntimeFolderWithheld::RuntimeFolderWithheld() : runtimeDir_(Env("XDG_RUNTIME_DIR")), tmpDir_(Env("TMPDIR"))
{
    struct stat folder {};
    const bool exists = runtimeDir_ && stat(runtimeDir_->c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
    // A folder with mode 0755 fails here, as does another user's; the variable then keeps its
    // value and TMPDIR is still redirected.
    if (exists && folder.st_uid == geteuid() && (folder.st_mode & 0777) == 0700)
        return;  // Qt takes it as it is
    withheld_ = true;
    if (!exists)
        unsetenv("XDG_RUNTIME_DIR");  // Qt would make the folder it names
    // What Qt falls back to, TMPDIR/runtime-USER, cannot be made under a device.
    setenv("TMPDIR", "/dev/null", 1);
    passOn = qInstallMessageHandler(DropRuntimeFolderComplaints);
}

RuntimeFolderWithheld::~RuntimeFolderWithheld()
{
    if (!withheld_)
        return;
    qInstallMessageHandler(passOn);
    Restore("XDG_RUNTIME_DIR", runtimeDir_);
    Restore("TMPDIR", tmpDir_);
}

}  // namespace vcl::qt
