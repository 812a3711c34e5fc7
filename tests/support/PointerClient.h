#pragma once

#include "Process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A session's pointer: moves and buttons through a client of the test's own (a virtual pointer,
// mutter's remote desktop) that takes one command a line on a socket and answers "ok".
class PointerClient {
public:
    PointerClient(std::unique_ptr<Process> client, int socket) : client_(std::move(client)), socket_(socket) {}
    ~PointerClient();
    PointerClient(const PointerClient&) = delete;
    PointerClient& operator=(const PointerClient&) = delete;

    void Move(int x, int y) const { Send("move " + std::to_string(x) + " " + std::to_string(y)); }
    // Buttons as X numbers them: 1 left, 2 middle, 3 right.
    void Down(int button = 1) const { Send("down " + std::to_string(button)); }
    void Up(int button = 1) const { Send("up " + std::to_string(button)); }
    void Click(int button = 1) const
    {
        Down(button);
        Up(button);
    }
    // As a hand clicks with the left button: the pointer there first, the button down a moment
    // (a dialog's list took no click whose press and release came at once).
    void HandClick(int x, int y) const;

protected:
    void Send(const std::string& command) const;
    // A client's eyes: the pixels 0xRRGGBB of the area after "capture X Y WIDTH HEIGHT".
    std::vector<std::uint32_t> CapturePixels(int x, int y, int width, int height) const;
    std::unique_ptr<Process> client_;
    int socket_;
};

}  // namespace testing_support
