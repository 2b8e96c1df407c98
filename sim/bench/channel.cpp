// Lines over the bench channel, and bench time as text.
#include "channel.h"

#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "sim/bench.h"

namespace sim::bench {

std::string ps_text(Ps t) { return t == never ? "-" : std::to_string(t); }
Ps parse_ps(const std::string& text) { return text == "-" ? never : std::stoull(text); }

void LineChannel::send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("bench channel: write failed");
        done += static_cast<std::size_t>(n);
    }
}

bool LineChannel::read_line(std::string& line) {
    for (;;) {
        const std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return true;
        }
        // The other side usually answers within microseconds: poll a little before sleeping, as
        // waking a sleeping process costs more than the answer takes. Each miss yields the CPU, so
        // on a busy host the polling leaves it to processes with work.
        char chunk[4096];
        ssize_t n = -1;
        for (int spin = 0; spin < 300 && n < 0; ++spin) {
            n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
            if (n < 0) sched_yield();
        }
        if (n < 0) n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace sim::bench
