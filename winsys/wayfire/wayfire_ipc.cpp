// SPDX-License-Identifier: MIT
// wayfire_ipc.cpp: Wayfire's framing (u32 little-endian length, JSON) over the socket layer.
#include "wayfire_ipc.h"

#include "winsys/json/lenient_json.h"

namespace winsys::wayfire {

namespace {

// A message's length, from its 4-byte little-endian header, read before the deadline.
bool readLength(unixsock::Socket& socket, std::size_t& length, unixsock::Deadline deadline) {
    unsigned char header[4];
    if (!socket.readExact(reinterpret_cast<char*>(header), sizeof header, deadline)) return false;
    length = header[0] | (header[1] << 8) | (header[2] << 16) |
             (static_cast<std::size_t>(header[3]) << 24);
    return true;
}

} // namespace

std::optional<Json> Ipc::call(const std::string& method, const Json& data, int timeoutMs) {
    if (!socket_.connected() && !socket_.reconnect(nullptr)) return std::nullopt;
    const std::string body = Json{{"method", method}, {"data", data}}.dump();
    if (body.size() > unixsock::kMaxMessage) return std::nullopt;
    const auto deadline = unixsock::deadlineIn(timeoutMs);
    ++roundTrips_;
    std::string message(4, '\0');
    for (int i = 0; i < 4; ++i)
        message[i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    message += body;
    std::size_t length = 0;
    std::string answer;
    if (!socket_.send(message, deadline) || !readLength(socket_, length, deadline) ||
        !socket_.readGrowing(answer, length, deadline))
        return std::nullopt;
    // Wayfire answers with an empty message where it could not write its JSON (it cannot
    // write a title that is not UTF-8); the stream is still in step.
    return json::parseLenient(answer);
}

bool Ipc::nextEvent(int waitMs, int readMs) {
    if (!socket_.readable(unixsock::deadlineIn(waitMs))) return false;
    const auto deadline = unixsock::deadlineIn(readMs);
    std::size_t length = 0;
    std::string event;
    // What an event says is not needed, only that one came; its bytes are read to stay in step.
    return readLength(socket_, length, deadline) && socket_.readGrowing(event, length, deadline);
}

} // namespace winsys::wayfire
