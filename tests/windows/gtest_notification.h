// googletest's Notification for the win32 thread model, which has no std::mutex: a Windows
// event instead. Included before googletest's own headers.
#pragma once

namespace testing::internal {

class Notification {
public:
    Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    ~Notification();
    void Notify();
    void WaitForNotification();

private:
    void* event_;
};

}  // namespace testing::internal
