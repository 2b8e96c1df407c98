// One board's channel to the bench runner: text lines over a stream socket.
#pragma once
#include <string>

namespace sim::bench {

class LineChannel {
public:
    explicit LineChannel(int fd) : fd_(fd) {}
    int fd() const { return fd_; }
    void send(const std::string& text);  // every byte, or an exception
    bool read_line(std::string& line);   // false at the end of the stream

private:
    int fd_;
    std::string buffer_;
};

}  // namespace sim::bench
