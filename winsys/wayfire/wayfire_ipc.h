// SPDX-License-Identifier: MIT
// wayfire_ipc.h: Wayfire's framing over one connection to its ipc plugin's socket: each message
// a 4-byte little-endian length and a JSON object {"method", "data"}, each answer likewise.
#pragma once

#include "winsys/json/json_fields.h"
#include "winsys/unixsock/unix_socket.h"

#include <cstdint>
#include <optional>
#include <string>

namespace winsys::wayfire {

using json::Json;

class Ipc {
public:
    // Connects to the socket at path; false (and says why) when nothing answers or
    // the socket is neither this user's nor root's.
    bool connect(const std::string& path, WhyNot why) { return socket_.connect(path, why); }
    // Sends {"method": method, "data": data} and reads the answer within timeoutMs: an object,
    // or a list for the list methods; nullopt for none in time or one that is no JSON. Titles
    // that are not UTF-8 come back as their bytes. A failure closes the connection (its stream
    // can no longer be trusted); the next call connects again. An empty answer (Wayfire sends
    // one where it cannot write its JSON) is nullopt too, and keeps the connection.
    std::optional<Json> call(const std::string& method, const Json& data, int timeoutMs);
    // Reads one message Wayfire sent unasked, an event on a connection that watches, that
    // starts within waitMs (none for 0: only one already there) and whose bytes come within
    // readMs more; true once one was read. One cut off closes the connection.
    bool nextEvent(int waitMs, int readMs);
    bool connected() const { return socket_.connected(); }
    bool reconnect() { return socket_.reconnect(nullptr); }
    void close() { socket_.close(); }
    const std::string& path() const { return socket_.path(); }
    // Requests sent that waited for an answer, answered or not.
    std::uint64_t roundTrips() const { return roundTrips_; }

private:
    unixsock::Socket socket_;
    std::uint64_t roundTrips_ = 0;
};

} // namespace winsys::wayfire
