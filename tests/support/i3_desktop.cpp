// SPDX-License-Identifier: MIT
// i3_desktop.cpp: the tests' own view of i3: get_tree read with nlohmann-json, commands by con_id.
#include "i3_desktop.h"

#include "tests/support/wait.h"
#include "tests/support/x11_client.h"

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace i3test {

namespace {

using Json = nlohmann::json;

// Reads the root window's I3_SOCKET_PATH property; the result is empty when the display cannot be
// reached, the atom does not exist or no reply comes back.
std::string rootSocketPath() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::string path;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t a = testsupport::internAtom(c, "I3_SOCKET_PATH", true);
        if (a != XCB_ATOM_NONE) {
            // The length argument counts 32-bit units, so up to 16384 bytes of path are read.
            auto* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
            if (p)
                path.assign(static_cast<const char*>(xcb_get_property_value(p)),
                            static_cast<std::size_t>(xcb_get_property_value_length(p)));
            std::free(p);
        }
    }
    // xcb_connect hands back a connection object even on failure, so it is disconnected on every
    // path.
    xcb_disconnect(c);
    return path;
}

// The node of the tree that holds window, or null.
const Json* find(const Json& node, winsys::Handle window) {
    if (!node.is_object()) return nullptr;
    // Only an integer "window" that equals the handle matches; containers without an X window fall
    // through to their children.
    if (const auto w = node.find("window");
        w != node.end() && w->is_number_integer() && w->get<std::int64_t>() == std::int64_t{window})
        return &node;
    // Depth first, tiling children before floating ones; the first match wins.
    for (const char* key : {"nodes", "floating_nodes"})
        if (const auto kids = node.find(key); kids != node.end() && kids->is_array())
            for (const Json& kid : *kids)
                if (const Json* hit = find(kid, window)) return hit;
    return nullptr;
}

// The node i3 has focused, or null.
const Json* focusedNode(const Json& node) {
    if (!node.is_object()) return nullptr;
    // The first node marked focused, searched in the same order as find.
    if (node.value("focused", false)) return &node;
    for (const char* key : {"nodes", "floating_nodes"})
        if (const auto kids = node.find(key); kids != node.end() && kids->is_array())
            for (const Json& kid : *kids)
                if (const Json* hit = focusedNode(kid)) return hit;
    return nullptr;
}

Json parsed(const std::string& reply) {
    // Classes are copied into the tree as their programs set them, which need not be UTF-8;
    // none of it is read here.
    std::string ascii = reply;
    // Each byte of 0x80 or above becomes '?', so text that is not UTF-8 cannot make the whole
    // parse fail; for example a class byte 0xE9 is read as '?'.
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    // Parsing without exceptions: a bad reply becomes a discarded value, which is not an object,
    // so find and focusedNode return null on it.
    return Json::parse(ascii, nullptr, false);
}

using testsupport::waitFor;

} // namespace

I3Desktop::I3Desktop() : socket_(rootSocketPath()) {
    std::string error;
    // An empty path means i3 published no socket; the message then carries whatever connect left
    // in error.
    if (socket_.empty() || !ipc_.connect(socket_, &error))
        throw std::runtime_error("no i3 on this display: " + error);
}

std::string I3Desktop::tree() {
    std::string reply;
    if (!ipc_.call(winsys::i3ipc::Message::GetTree, "", reply, 10000))
        throw std::runtime_error("i3 did not answer get_tree");
    return reply;
}

bool I3Desktop::run(const std::string& command) {
    std::string reply;
    if (!ipc_.call(winsys::i3ipc::Message::RunCommand, command, reply, 10000)) return false;
    const Json results = Json::parse(reply, nullptr, false);
    // i3 answers with one result per comma-separated part, so place's three-part command needs
    // three successes; an empty array counts as failure.
    return results.is_array() && !results.empty() &&
           std::all_of(results.begin(), results.end(),
                       [](const Json& r) { return r.is_object() && r.value("success", false); });
}

std::int64_t I3Desktop::conOf(winsys::Handle window) {
    const Json t = parsed(tree());
    const Json* node = find(t, window);
    // A node without an id reads as 0, the same as an unmanaged window.
    return node ? node->value("id", std::int64_t{0}) : 0;
}

bool I3Desktop::floating(winsys::Handle window) {
    const Json t = parsed(tree());
    const Json* node = find(t, window);
    // Only "user_on" counts; any other value, such as "auto_on", reads as not floating.
    return node && node->value("floating", "") == "user_on";
}

void I3Desktop::place(winsys::Handle window, const winsys::Rect& frame) {
    const std::int64_t con = conOf(window);
    const std::string command =
        "[con_id=" + std::to_string(con) + "] floating enable, resize set " +
        std::to_string(winsys::widthOf(frame)) + " px " + std::to_string(winsys::heightOf(frame)) +
        " px, move position " + std::to_string(frame.Left) + " px " + std::to_string(frame.Top) +
        " px";
    x11test::Server server;
    // The con is checked only after the command is built, and short-circuiting keeps a con of 0
    // from being sent; success needs the X server's outer frame to equal the requested one
    // exactly.
    if (con == 0 || !run(command) || !waitFor([&] { return server.outer(window) == frame; }))
        throw std::runtime_error("i3 did not place window " + std::to_string(window));
}

void I3Desktop::raise(winsys::Handle window) {
    x11test::Server server;
    const std::int64_t con = conOf(window);
    // Focus is i3's raise; it has worked only once the window heads the client list ordered top
    // first.
    if (con == 0 || !run("[con_id=" + std::to_string(con) + "] focus") || !waitFor([&] {
            const auto order = server.orderTopFirst(server.clientList());
            return !order.empty() && order.front() == window;
        }))
        throw std::runtime_error("i3 did not raise window " + std::to_string(window));
}

winsys::Handle I3Desktop::focused() {
    const Json t = parsed(tree());
    const Json* node = focusedNode(t);
    if (!node) return 0;
    const auto w = node->find("window");
    // Non-negative JSON integers parse as unsigned, so a window id passes; a con whose "window" is
    // null or missing yields 0.
    return w != node->end() && w->is_number_unsigned() ? w->get<winsys::Handle>() : 0;
}

bool I3Desktop::focus(winsys::Handle window) {
    const std::int64_t con = conOf(window);
    // Each poll of waitFor re-reads the whole tree through focused().
    return con != 0 && run("[con_id=" + std::to_string(con) + "] focus") &&
           waitFor([&] { return focused() == window; });
}

void I3Desktop::waitUntilGone(winsys::Handle window) {
    // Each poll reads a fresh tree; the window is gone once no node holds it.
    if (!waitFor([&] { return conOf(window) == 0; }))
        throw std::runtime_error("i3 still manages window " + std::to_string(window));
}

bool I3Desktop::answers() {
    std::string reply;
    // get_version serves only as a liveness check; its reply is not read.
    return ipc_.call(winsys::i3ipc::Message::GetVersion, "", reply, 10000);
}

} // namespace i3test
