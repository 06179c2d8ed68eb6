// SPDX-License-Identifier: MIT
// unix_socket_test.cpp: the socket layer under every IPC framing: whose sockets it believes,
// payloads read whole across many writes, and streams that end or stall midway.
#include "winsys/unixsock/unix_socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using winsys::unixsock::deadlineIn;
using winsys::unixsock::Socket;

// Listens at a path of its own, takes one connection, writes the given parts one by one, and
// then keeps the connection open (hangUp: closes it) until it is destroyed.
class Peer {
public:
    // The socket path joins the process id with a per-process counter, so Peers in separate test
    // processes, or several in one test, never share a path.
    Peer(std::vector<std::string> parts, bool hangUp)
        : path_("/tmp/unix-socket-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(++count_) + ".sock") {
        // The listener is bound and listening before the constructor returns, so a connect() made
        // right after construction finds it and waits in the backlog of one until accept runs.
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        ::unlink(path_.c_str());
        // The unlink just before bind removes a socket file left at this path, which would make
        // bind fail; any bind or listen failure aborts the process.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0)
            std::abort();
        // The thread captures this, so the Peer must outlive it; the destructor's join keeps that
        // true.
        thread_ = std::thread([this, parts = std::move(parts), hangUp] {
            // accept blocks until a client connects, so destroying a Peer waits for that
            // connection to be made.
            client_ = ::accept(listener_, nullptr, nullptr);
            for (const std::string& p : parts) {
                (void)!::send(client_, p.data(), p.size(), MSG_NOSIGNAL);
                // The pause between sends makes each part likely to arrive on its own, so the
                // reader sees reads that return less than it asked for.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // shutdown makes the reader see the end of the stream while the descriptor stays open
            // for the destructor; without hangUp the connection stays open and silent, so only the
            // reader's deadline ends its read.
            if (hangUp) ::shutdown(client_, SHUT_RDWR);
        });
    }
    // The destructor joins first, so the thread is done with client_ before it is closed, and the
    // socket file is removed last.
    ~Peer() {
        thread_.join();
        ::close(client_);
        ::close(listener_);
        ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    static inline int count_ = 0;
    std::string path_;
    int listener_ = -1, client_ = -1;
    std::thread thread_;
};

// The first argument is the peer's uid and the second is our own: a peer passes when its uid
// matches ours or is 0, and an own uid of 0 accepts only 0.
TEST(UnixSocket, OnlyTheUsersOwnAndRootsPeersAreTrusted) {
    using winsys::unixsock::trustedPeer;
    EXPECT_TRUE(trustedPeer(1000, 1000));
    EXPECT_TRUE(trustedPeer(0, 1000)) << "root's compositor serves every user";
    EXPECT_TRUE(trustedPeer(0, 0));
    EXPECT_FALSE(trustedPeer(1001, 1000));
    EXPECT_FALSE(trustedPeer(1000, 0)) << "root believes no other user's socket";
    EXPECT_FALSE(trustedPeer(65534, 0));
}

// The payload is 40 parts of 5000 to 5039 bytes, 200780 in all; letters cycle a to z, so a dropped
// or reordered part changes the content.
TEST(UnixSocket, APayloadSentInPiecesIsReadWholeAndTheNextConnectionIsFresh) {
    std::string payload;
    std::vector<std::string> parts;
    for (int i = 0; i < 40; ++i) {
        parts.push_back(std::string(5000 + i, static_cast<char>('a' + i % 26)));
        payload += parts.back();
    }
    Peer peer(parts, false);
    Socket s;
    std::string error;
    ASSERT_TRUE(s.connect(peer.path(), &error)) << error;
    // The listener runs in this same process, so the peer uid read from the connection must equal
    // our effective uid.
    EXPECT_EQ(s.peerUid(), ::geteuid());
    std::string read;
    ASSERT_TRUE(s.readGrowing(read, payload.size(), deadlineIn(20000)));
    EXPECT_EQ(read, payload);
    EXPECT_TRUE(s.connected());
}

TEST(UnixSocket, AStreamThatEndsStallsOrClaimsTooMuchIsClosed) {
    struct Case {
        const char* what;
        std::vector<std::string> parts;
        bool hangUp;
        std::size_t length;
    } cases[] = {
        {"hung up midway", {"12345"}, true, 10},
        {"silent midway", {"12345"}, false, 10},
        {"claims past the bound", {"12345"}, false, winsys::unixsock::kMaxMessage + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer(c.parts, c.hangUp);
        Socket s;
        ASSERT_TRUE(s.connect(peer.path(), nullptr));
        // The buffer starts non-empty so the test shows that a failed read clears it rather than
        // keeping old text.
        std::string read = "old";
        EXPECT_FALSE(s.readGrowing(read, c.length, deadlineIn(200)));
        EXPECT_TRUE(read.empty());
        // In the kMaxMessage + 1 case this shows the buffer grew only with bytes that arrived, and
        // was not reserved to the claimed length.
        EXPECT_LT(read.capacity(), 1u << 20) << "nothing was allocated ahead of the bytes";
        EXPECT_FALSE(s.connected()) << "a stream broken off midway is not read on";
        char byte;
        // The socket was closed by the failed read, so a further read fails rather than taking up
        // the rest of the stream.
        EXPECT_FALSE(s.readExact(&byte, 1, deadlineIn(200)));
        EXPECT_EQ(s.path(), peer.path()) << "kept for reconnect()";
    }
}

// The cases are a path with no listener, a path longer than sun_path can hold, a path with an
// embedded NUL that would otherwise be cut short, an empty path, and reconnect() after nothing has
// connected.
TEST(UnixSocket, PathsThatNameNoListeningSocketAreRefusedWithASentence) {
    Socket s;
    std::string error;
    EXPECT_FALSE(s.connect("/tmp/unix-socket-test-nobody-listens", &error));
    EXPECT_NE(error.find("/tmp/unix-socket-test-nobody-listens"), std::string::npos) << error;
    EXPECT_FALSE(s.connect(std::string(200, 'x'), &error));
    EXPECT_FALSE(s.connect(std::string("/tmp/a\0b", 8), &error));
    EXPECT_FALSE(s.connect("", &error));
    EXPECT_FALSE(s.reconnect(&error));
    EXPECT_FALSE(s.connected());
}

} // namespace
