#include "QtMessages.h"

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <utility>

namespace vcl::qt {

namespace {

QtMessageHandler passOn = nullptr;
std::mutex brokenConnectionTelling;
bool brokenConnectionTold = false;

void PassOnBrokenConnectionOnce(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool brokenConnection = message.startsWith(QLatin1String("The Wayland connection")) ||
                                  message.startsWith(QLatin1String("The X11 connection"));
    if (!brokenConnection) {
        passOn(type, context, message);
        return;
    }
    // A thread that comes second waits until the line is out: it goes on to end the process.
    const std::lock_guard telling(brokenConnectionTelling);
    if (!std::exchange(brokenConnectionTold, true))
        passOn(type, context, message);
}

}  // namespace

void TellBrokenConnectionOnce()
{
    // Qt 6 hands back its default handler as the one it replaces.
    static const bool installed = (passOn = qInstallMessageHandler(PassOnBrokenConnectionOnce)) != nullptr;
    (void)installed;
}

}  // namespace vcl::qt
