#include "Backend.h"
#include "SessionState.h"

#include <vcl/WinApi.h>

#include <string>
#include <utility>

namespace vcl {

HCURSOR LoadCursorA(HINSTANCE Instance, LPCSTR Name)
{
    // A cursor resource is shared, as the system's are: loaded once, the same handle each
    // time, kept for the session. One that cannot be loaded is tried again next time.
    SessionState* session = CurrentSession();
    if (!session)
        return nullptr;
    auto& loaded = session->cursors;
    const std::pair key{Instance, std::string(Name ? Name : "")};
    if (const auto found = loaded.find(key); found != loaded.end())
        return found->second.get();
    std::shared_ptr<HCURSOR__> cursor = backend::LoadCursorResource(Instance, key.second);
    return cursor ? loaded.emplace(key, std::move(cursor)).first->second.get() : nullptr;
}

}  // namespace vcl
