// SPDX-License-Identifier: MIT
// i3ipc.cpp: the i3-ipc framing ("i3-ipc", u32 length, u32 type, payload) over a Unix socket.
#include "i3ipc.h"

#include "winsys/json/lenient_json.h"

#include <algorithm>
#include <cstring>

namespace winsys::i3ipc {

namespace {
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeader = sizeof kMagic + 8;

// The length and type of a message header; false for one without i3's magic.
bool readHeader(const char* header, std::uint32_t& length, std::uint32_t& type) {
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
    std::memcpy(&length, header + sizeof kMagic, 4);
    std::memcpy(&type, header + sizeof kMagic + 4, 4);
    return true;
}
} // namespace

bool Ipc::connect(const std::string& path, WhyNot why) {
    return socket_.connect(path, why);
}

bool Ipc::call(Message type, const std::string& payload, std::string& reply, int timeoutMs) {
    if (!socket_.connected() && !socket_.reconnect(nullptr)) return false;
    if (payload.size() > unixsock::kMaxMessage) return false;
    const auto deadline = unixsock::deadlineIn(timeoutMs);
    ++roundTrips_;

    std::string message(kMagic, sizeof kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    const auto code = static_cast<std::uint32_t>(type);
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&code), 4);
    message += payload;
    char header[kHeader];
    std::uint32_t replyLength = 0, replyType = 0;
    if (!socket_.send(message, deadline) || !socket_.readExact(header, kHeader, deadline) ||
        !readHeader(header, replyLength, replyType)) {
        socket_.close();
        return false;
    }
    // Only requests are sent and no event comes before a subscription's reply, so the next
    // message is this reply.
    if (replyType != code) {
        socket_.close();
        return false;
    }
    return socket_.readGrowing(reply, replyLength, deadline);
}

bool Ipc::handshake(const std::string& path, const char* peer, int timeoutMs, Version& version,
                    WhyNot why) {
    if (!connect(path, why)) return false;
    std::string reply;
    const auto answer = call(Message::GetVersion, "", reply, timeoutMs)
                            ? json::parseLenient(reply)
                            : std::optional<json::Json>();
    const auto human = answer ? json::text(*answer, "human_readable") : std::nullopt;
    const auto variant = answer ? json::text(*answer, "variant") : std::nullopt;
    // A variant that is there but no text is no window manager's either.
    if (!human || (!variant && json::member(*answer, "variant"))) {
        why.say(Reason::Code::protocolWrong,
                "The socket " + path + " does not answer as " + peer + "'s IPC does.");
        socket_.close();
        return false;
    }
    version.humanReadable = *human;
    version.variant = variant.value_or("");
    return true;
}

bool Ipc::subscribe(const std::string& events, int timeoutMs) {
    std::string reply;
    if (!call(Message::Subscribe, events, reply, timeoutMs)) return false;
    const auto answer = json::parseLenient(reply);
    if (answer && json::flag(*answer, "success").value_or(false)) return true;
    socket_.close();
    return false;
}

bool Ipc::nextEvent(int waitMs, int readMs) {
    if (!socket_.readable(unixsock::deadlineIn(waitMs))) return false;
    const auto deadline = unixsock::deadlineIn(readMs);
    char header[kHeader];
    std::uint32_t length = 0, type = 0;
    std::string payload;
    // What an event says is not needed, only that one came; its bytes are read to stay in step.
    if (!socket_.readExact(header, kHeader, deadline) || !readHeader(header, length, type) ||
        (type & kEventBit) == 0 || !socket_.readGrowing(payload, length, deadline)) {
        socket_.close();
        return false;
    }
    return true;
}

bool Ipc::command(const std::string& text, int timeoutMs) {
    std::string reply;
    if (!call(Message::RunCommand, text, reply, timeoutMs)) return false;
    const auto results = json::parseLenient(reply);
    if (!results || !results->is_array() || results->empty()) return false;
    return std::all_of(results->begin(), results->end(), [](const json::Json& r) {
        return json::flag(r, "success").value_or(false);
    });
}

} // namespace winsys::i3ipc
