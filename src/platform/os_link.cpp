/*
 * Carries frames over a Unix sequenced-packet socket between two peers of one user. Sending goes
 * through write_frame and receiving through read_frame; both record a failed descriptor in
 * broken_links, which reads and new SENDs test first. os_link_send loops on reads until its REPLY
 * arrives and hands the peer's other frames to serve_frame, so calls can nest in both directions.
 * os_link_pump serves the one attached link the same way, with serve_window as the handler. The
 * state is file-wide, without locks, and keyed by descriptor number, so it is cleared before a
 * descriptor is closed.
 */
#include "platform/os_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <time.h>
#include <cstring>
#include <set>

#include "platform/os_process.h"

namespace {

constexpr std::size_t copydata_head = 1 + 4;

// The system reuses descriptor numbers, so accept, connect and close each erase the entry;
// otherwise a new link could start out broken.
std::set<int> broken_links;
os_link window_link = -1;
os_window link_window = 0;

uint64_t now_ms() {
    // The monotonic clock keeps the deadlines right when the wall clock is set.
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

bool peer_is_us(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// The socket's address; false when the name does not fit.
bool link_address(uint32_t number, sockaddr_un* addr, std::string* path) {
    std::string folder = os_private_folder();
    if (folder.empty()) return false;
    *path = folder + "/debug-" + std::to_string(number);
    // The terminating zero must fit too, so a path exactly as long as sun_path is refused.
    if (path->size() >= sizeof addr->sun_path) return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path->c_str(), path->size() + 1);
    return true;
}

bool write_frame(os_link link, const os_link_frame& frame) {
    std::vector<uint8_t> bytes = os_link_encode(frame);
    // The encoder returns nothing for a record that is too long. That fails this call but leaves
    // the link usable.
    if (bytes.empty()) return false;
    ssize_t n;
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the process.
    do n = ::send(link, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(bytes.size())) {
        broken_links.insert(link);
        return false;
    }
    return true;
}

// Waits up to wait_ms for a packet and reads it. None when nothing came; a hang-up or a read error
// breaks the link. A packet that is not a frame is dropped.
enum class read_result { frame, nothing, broken };
// The sockets whose reads block for at most a slice of the wait of a SEND (set once per socket).
std::set<int> sliced_links;
constexpr uint32_t slice_ms = 100;

read_result read_frame(os_link link, uint32_t wait_ms, os_link_frame* out) {
    if (broken_links.count(link)) return read_result::broken;
    // With MSG_TRUNC recv returns the packet's real length even when the buffer is shorter, which
    // is what the length test below relies on.
    int flags = MSG_TRUNC;
    // A wait of exactly slice_ms selects the blocking read; other waits poll first, and 0 only
    // looks.
    if (wait_ms == slice_ms) {
        // A SEND's wait: a read that blocks until the reply or the end of the slice.
        if (!sliced_links.count(link)) {
            timeval slice{0, slice_ms * 1000};
            ::setsockopt(link, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
            sliced_links.insert(link);
        }
    } else {
        flags |= MSG_DONTWAIT;
        if (wait_ms > 0) {
            pollfd p{link, POLLIN, 0};
            int r;
            do r = ::poll(&p, 1, int(wait_ms));
            while (r < 0 && errno == EINTR);
            if (r == 0) return read_result::nothing;
        }
    }
    // Static because it holds over 64 KB. A nested read may overwrite it, which does no harm:
    // os_link_decode copies the data out before this function returns.
    static uint8_t buffer[os_link_copydata_max + copydata_head + 1];
    ssize_t n;
    do n = ::recv(link, buffer, sizeof buffer, flags);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return read_result::nothing;
    if (n <= 0) {
        broken_links.insert(link);
        return read_result::broken;
    }
    if (std::size_t(n) > sizeof buffer) return read_result::nothing;  // too long: not ours
    std::optional<os_link_frame> f = os_link_decode({buffer, std::size_t(n)});
    if (!f) return read_result::nothing;
    *out = std::move(*f);
    return read_result::frame;
}

// Answers one of the peer's frames: a SEND with its REPLY.
void serve_frame(os_link link, const os_link_frame& f, os_link_serve_fn serve) {
    if (f.type == os_link_frame_type::send) {
        // Without a handler a SEND is still answered, with 0, so the peer does not wait until its
        // time limit.
        int64_t result = serve ? serve(f) : 0;
        write_frame(link, {os_link_frame_type::reply, 0, 0, result, {}});
    } else if (f.type == os_link_frame_type::copydata && serve) {
        serve(f);
    }
}

// A count rather than a flag: the window procedure may itself send and serve another SEND, and the
// end of the inner one must not hide the outer.
int serving_depth = 0;

int64_t serve_window(const os_link_frame& f) {
    if (f.type != os_link_frame_type::send) return 0;
    ++serving_depth;
    int64_t result = int64_t(os_send_message(link_window, f.id, uintptr_t(f.wparam), intptr_t(f.lparam)));
    --serving_depth;
    return result;
}

}  // namespace

int os_link_listen(uint32_t number) {
    sockaddr_un addr;
    std::string path;
    if (!link_address(number, &addr, &path)) return -1;
    struct stat st;
    // Only an old socket of ours is replaced; anything else of that name stays and we do not listen.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return -1;
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The mode is set between bind and listen, so it is in place before a peer can connect.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

os_link os_link_accept(int listener, uint32_t timeout_ms) {
    uint64_t end = now_ms() + timeout_ms;
    for (;;) {
        uint64_t now = now_ms();
        // Keeps end - now from wrapping below zero in the poll call. With a timeout of 0 the
        // listener is normally still polled once.
        if (now > end) return -1;
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, int(end - now)) <= 0) {
            if (now_ms() >= end) return -1;
            continue;
        }
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (peer_is_us(fd)) {
            broken_links.erase(fd);
            return fd;
        }
        ::close(fd);
    }
}

void os_link_unlisten(int listener, uint32_t number) {
    if (listener < 0) return;
    ::close(listener);
    sockaddr_un addr;
    std::string path;
    struct stat st;
    if (link_address(number, &addr, &path) && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
}

os_link os_link_connect(uint32_t number) {
    sockaddr_un addr;
    std::string path;
    if (!link_address(number, &addr, &path)) return -1;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return -1;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !peer_is_us(fd)) {
        ::close(fd);
        return -1;
    }
    broken_links.erase(fd);
    return fd;
}

void os_link_close(os_link link) {
    if (link < 0) return;
    // Detached before the close, so os_link_pump cannot read from a descriptor number that has
    // since been given to something else.
    if (link == window_link) os_link_attach_window(-1, 0);
    broken_links.erase(link);
    sliced_links.erase(link);
    ::close(link);
}

std::optional<int64_t> os_link_send(os_link link, uint32_t id, uint64_t wparam, int64_t lparam,
                                    os_link_serve_fn serve, uint32_t timeout_ms) {
    if (link < 0 || broken_links.count(link)) return std::nullopt;
    if (!write_frame(link, {os_link_frame_type::send, id, wparam, lparam, {}})) return std::nullopt;
    // Each frame of the peer's starts the time limit again: the peer is busy asking us.
    uint64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        uint64_t now = now_ms();
        if (now >= deadline) break;
        os_link_frame f;
        read_result r = read_frame(link, slice_ms, &f);
        if (r == read_result::broken) return std::nullopt;
        if (r == read_result::nothing) continue;
        // This REPLY is ours: a SEND made while serving runs inside serve_frame and consumes its
        // own REPLY before this loop reads again.
        if (f.type == os_link_frame_type::reply) return f.lparam;
        // The caller's handler comes first, then the window procedure if this is the attached
        // link; on other links the peer's SENDs get 0.
        serve_frame(link, f, serve ? serve : (link == window_link ? serve_window : nullptr));
        if (broken_links.count(link)) return std::nullopt;
        deadline = now_ms() + timeout_ms;
    }
    // Frames carry no sequence number, so a late REPLY would pass for the answer to the next SEND.
    // Breaking the link rules that out.
    broken_links.insert(link);
    return std::nullopt;
}

bool os_link_copydata(os_link link, uint32_t kind, std::span<const uint8_t> bytes) {
    if (link < 0 || bytes.size() > os_link_copydata_max) return false;
    return write_frame(link, {os_link_frame_type::copydata, kind, 0, 0, {bytes.begin(), bytes.end()}});
}

int os_link_serve(os_link link, os_link_serve_fn serve, uint32_t wait_ms) {
    if (link < 0) return 0;
    int served = 0;
    os_link_frame f;
    for (;;) {
        // Only the first read waits; the later ones take what is already queued. With wait_ms 50
        // and three frames queued, the call returns 3 without waiting again.
        read_result r = read_frame(link, served ? 0 : wait_ms, &f);
        if (r != read_result::frame) return served;
        // A REPLY with no SEND of ours open is stray: dropped.
        if (f.type != os_link_frame_type::reply) serve_frame(link, f, serve);
        ++served;
    }
}

bool os_link_broken(os_link link) { return link >= 0 && broken_links.count(link) != 0; }

void os_link_attach_window(os_link link, os_window window) {
    // Either argument can detach, and both variables end up cleared together, so an attached link
    // always has a window.
    window_link = window ? link : -1;
    link_window = window_link >= 0 ? window : 0;
}

os_link os_link_attached() { return window_link; }
bool os_link_serving() { return serving_depth > 0; }

int os_link_pump(uint32_t wait_ms) {
    if (window_link < 0 || broken_links.count(window_link)) return 0;
    return os_link_serve(window_link, serve_window, wait_ms);
}
