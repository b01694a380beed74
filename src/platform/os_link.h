// The debugger link: a local socket between the runtime and a debugger program of the same user,
// carrying the window messages the two exchange as frames of our own.
//
// The socket is "debug-N" (N the decimal number the runtime was started with) in this user's private
// folder, the one that holds the single-instance lock (os_private_folder). The debugger listens; the
// runtime connects. Either end refuses a peer of another user.
//
// Frames (SOCK_SEQPACKET: one frame per packet, in order), little-endian:
//   SEND     u8 1, u32 id, u64 wparam, i64 lparam        a message that waits for its REPLY
//   REPLY    u8 2, i64 result                             the answer to the peer's oldest open SEND
//   COPYDATA u8 3, u32 kind, bytes                        a record; no answer
// A SEND waits for its REPLY while serving the peer's own SENDs (the nested ones are answered first),
// so both ends can ask each other while one of them waits.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/os_window.h"

// One decoded frame.
enum class os_link_frame_type : uint8_t { send = 1, reply = 2, copydata = 3 };
struct os_link_frame {
    os_link_frame_type type;
    uint32_t id;      // SEND: the message; COPYDATA: the kind
    uint64_t wparam;  // SEND
    int64_t lparam;   // SEND: lparam; REPLY: the result
    std::vector<uint8_t> bytes;  // COPYDATA
};
// The largest COPYDATA record carried; a longer one is not sent.
constexpr std::size_t os_link_copydata_max = 65536;
std::vector<uint8_t> os_link_encode(const os_link_frame& frame);
// None for a packet that is not exactly one whole frame.
std::optional<os_link_frame> os_link_decode(std::span<const uint8_t> packet);

// An open connection; -1 none.
using os_link = int;

// The debugger's end: listens on "debug-N" (an old socket of ours of that name is replaced). -1 when
// the private folder or the socket cannot be made.
int os_link_listen(uint32_t number);
// Waits up to timeout_ms of real time for the runtime; a peer of another user is closed and not
// counted. -1 when none came.
os_link os_link_accept(int listener, uint32_t timeout_ms);
// Removes the listening socket and its name.
void os_link_unlisten(int listener, uint32_t number);

// The runtime's end: connects to "debug-N" when it is a socket of this user's in the private folder
// and the peer runs as this user. -1 otherwise.
os_link os_link_connect(uint32_t number);
// Every link (a socket pair's end too) is closed here, never with close itself: the layer keeps a
// little state per socket.
void os_link_close(os_link link);

// What an end does with the peer's SEND (its result is the REPLY) and COPYDATA (result unused).
using os_link_serve_fn = int64_t (*)(const os_link_frame& frame);

// Sends a SEND and waits for its REPLY, serving the peer's frames meanwhile; none when the peer hung
// up or did not answer within timeout_ms of real time (the link is then broken: os_link_broken).
// serve null: the attached window's procedure answers (os_link_attach_window).
std::optional<int64_t> os_link_send(os_link link, uint32_t id, uint64_t wparam, int64_t lparam,
                                    os_link_serve_fn serve, uint32_t timeout_ms);
// Sends a COPYDATA record; false when it cannot be sent.
bool os_link_copydata(os_link link, uint32_t kind, std::span<const uint8_t> bytes);
// Waits up to wait_ms of real time for a frame and serves every frame that is there; the number
// served. A hang-up breaks the link.
int os_link_serve(os_link link, os_link_serve_fn serve, uint32_t wait_ms);
// Whether the peer hung up, a frame could not be sent or read, or a SEND went unanswered.
bool os_link_broken(os_link link);

// The runtime's link, served by the message peek: the peer's SENDs go to the window's procedure and
// are answered with its result. 0 / -1 detach it. The link stays the caller's to close.
void os_link_attach_window(os_link link, os_window window);
os_link os_link_attached();
// True while a frame of the attached link is being answered: the message comes from the peer.
bool os_link_serving();
// Serves the attached link's waiting frames (the message peek calls it). The number served.
int os_link_pump(uint32_t wait_ms);
