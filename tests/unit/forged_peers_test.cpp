// SPDX-License-Identifier: MIT
// forged_peers_test.cpp: what the backends make of peers that answer wrongly: replies too long,
// trees too deep, members of the wrong kind, numbers at the edge of their range, sockets of
// another user, events malformed. Each is refused or saturated; nothing throws, crashes or
// allocates ahead.
#include "app/reason_texts.h"
#include "tests/support/forged_ipc.h"

#include "winsys/gnome/gnome_backend.h"
#include "winsys/i3ipc/i3ipc.h"
#include "winsys/sway/sway_backend.h"
#include "winsys/wayfire/wayfire_backend.h"
#include "winsys/x11/geometry.h"
#include "winsys/x11/x11_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ForgedIpc;
using testsupport::ipcFrame;
using winsys::Rect;
using winsys::i3ipc::Ipc;
using winsys::i3ipc::Message;

// A version reply that the sway backend accepts, with a string variant "sway". The tests that need
// the backend opened answer the version request with it.
constexpr char kSwayVersion[] = R"({"human_readable":"1.10","variant":"sway","major":1})";

// A reply header saying length bytes follow, and then only what follows it here.
std::string headerClaiming(std::uint32_t length, const std::string& then = "",
                           std::uint32_t type = static_cast<std::uint32_t>(Message::GetTree)) {
    // The i3-ipc magic comes first, then the length and the message type as four bytes each in the
    // host's byte order, as i3's IPC frames them. The body appended after can be far shorter than
    // the length says, so a reader that trusts the header would wait for bytes that never come.
    std::string message = "i3-ipc";
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    return message + then;
}

// Each claimed length is beyond any plausible tree, and the peer sends only the header and a
// fragment. An Ipc that reserved length bytes up front would show it in reply's capacity.
TEST(IpcReply, ALengthBeyondAnyTreeIsRefusedAndNothingIsAllocatedAhead) {
    struct Case {
        const char* what;
        std::uint32_t length;
    } cases[] = {
        {"2^32-1 bytes", 0xFFFFFFFFu},
        {"65 MiB", 65u << 20},
        {"60 MiB, of which 16 come", 60u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer carries its own forged header rather than a bare body for the fake server to
        // frame.
        ForgedIpc forged(
            [&](std::uint32_t) { return headerClaiming(c.length, "{\"type\":\"root\","); }, true);
        Ipc ipc;
        std::string error;
        ASSERT_TRUE(ipc.connect(forged.path(), &error)) << error;
        std::string reply;
        // The call has to fail within its 300 ms limit rather than wait for the claimed bytes.
        EXPECT_FALSE(ipc.call(Message::GetTree, "", reply, 300));
        EXPECT_FALSE(ipc.connected()) << "the stream is not trusted after it";
        // 1 MiB bounds the capacity. It is far below every claimed length and far above the few
        // bytes that arrived.
        EXPECT_LT(reply.capacity(), 1u << 20) << "the buffer grew no further than the bytes came";
    }
}

// This is the counterpart to the test above. A 3 MiB reply, well under the refused lengths, must
// come through whole, so the limit cannot be set so low that large real trees fail.
TEST(IpcReply, AReplyOfAPlausibleSizeIsReadWhole) {
    const std::string tree(3u << 20, ' '); // a tree of thousands of windows is a few MiB
    ForgedIpc forged([&](std::uint32_t) { return tree; });
    Ipc ipc;
    ASSERT_TRUE(ipc.connect(forged.path(), nullptr));
    std::string reply;
    // Five seconds leave room to move 3 MiB through a local socket.
    ASSERT_TRUE(ipc.call(Message::GetTree, "", reply, 5000));
    EXPECT_EQ(reply.size(), tree.size());
}

// Each case answers the version request with its own body. The refused ones have a member of
// another kind, no object at all, or JSON that breaks off.
TEST(SwayForged, VersionRepliesOfAnotherKindAreRefusedWithASentence) {
    struct Case {
        const char* what;
        std::string version;
        bool accepted;
    } cases[] = {
        {"sway's", kSwayVersion, true},
        {"variant of another kind", R"({"human_readable":"1.10","variant":5})", false},
        {"version of another kind", R"({"human_readable":["1.10"]})", false},
        {"no object", R"(["human_readable"])", false},
        {"no JSON", R"({"human_readable":)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgedIpc forged([&](std::uint32_t) { return c.version; });
        std::string error;
        const auto backend = winsys::sway::SwayBackend::openAt(forged.path(), &error);
        EXPECT_EQ(backend != nullptr, c.accepted) << error;
        if (!c.accepted) {
            // A refusal alone is not enough: the error must carry this sentence, which the
            // protocolWrong case below also expects.
            EXPECT_NE(error.find("does not answer as sway's IPC does"), std::string::npos) << error;
        }
    }
}

// Each step of an opening that fails says which it was, and the person reading it gets that
// step's words: the form's box in Japanese, the console the backend's own English detail.
TEST(OpenReasons, EachFailedStepHasItsCodeAndItsWords) {
    using Code = winsys::Reason::Code;
    using winsys::sway::SwayBackend;
    // This server answers every request with an object that lacks human_readable, for the case
    // that expects Code::protocolWrong.
    ForgedIpc forged([](std::uint32_t) { return std::string(R"({"variant":"sway"})"); });
    struct Case {
        const char* what;
        std::function<bool(winsys::Reason*)> open;
        Code code;
        const char* box;
        const char* detail;
    } cases[] = {
        {"no variable names the socket",
         [](winsys::Reason* why) {
             // SWAYSOCK's value is copied before unsetenv, since the pointer getenv returned may
             // not survive the change. It is set back afterwards so later tests in the process
             // still see the session's socket.
             const char* was = std::getenv("SWAYSOCK");
             const std::string kept = was ? was : "";
             ::unsetenv("SWAYSOCK");
             const bool ok = SwayBackend::open(why) != nullptr;
             if (was) ::setenv("SWAYSOCK", kept.c_str(), 1);
             return ok;
         },
         Code::notThisSession, "sway のセッションではありません", "SWAYSOCK is not set"},
        {"nothing listens on the path",
         [](winsys::Reason* why) {
             // Nothing is expected to be listening on this path, so the connect fails.
             return SwayBackend::openAt("/tmp/tolv-reason-nobody-listens-here", why) != nullptr;
         },
         Code::socketRefused, "sway のソケットに応答がありませんでした", "Nothing answers on"},
        {"the socket answers in another protocol",
         [&](winsys::Reason* why) { return SwayBackend::openAt(forged.path(), why) != nullptr; },
         Code::protocolWrong, "sway の応答が想定と違いました",
         "does not answer as sway's IPC does"},
        {"the X display named does not answer",
         [](winsys::Reason* why) { return winsys::x11::X11Backend::open(":4095", why) != nullptr; },
         Code::displayUnreachable, "X ディスプレイに接続できませんでした",
         "the X server is not reachable"},
    };
    // Each case opens with a Reason to fill and checks its code. It then names the peer, because
    // the rendered texts below are expected to mention it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys::Reason why;
        EXPECT_FALSE(c.open(&why));
        EXPECT_EQ(why.code, c.code);
        why.peer = "sway";
        // reasonText gives the form's box text and reasonConsole the console's; each only has to
        // contain the expected words.
        EXPECT_NE(reasonText(why).find(c.box), std::string::npos) << reasonText(why);
        EXPECT_NE(reasonConsole(why).find(c.detail), std::string::npos) << reasonConsole(why);
    }
    // Without a detail the console has the code's own words, naming the peer.
    EXPECT_EQ(reasonConsole({Code::interfaceMissing, "Wayfire", {}}),
              "Wayfire answers, but offers no window interface (a plugin is not loaded)");
}

// The check sits in the socket layer under i3's and sway's IPC. Root believes no other user's
// socket either; every user believes root's.
TEST(IpcPeer, ASocketOfAnotherUserIsRefusedAlsoByRoot) {
    // Listening as another uid and switching uids in the children both need root, so without it
    // the test is skipped rather than failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen and ask as other users";
    // A socket served as uid 65534. The backend with an error string, the backend with a Reason,
    // and the bare handshake each have to refuse it, even when run as root.
    testsupport::ForeignIpc foreign(65534);
    std::string error;
    EXPECT_FALSE(winsys::sway::SwayBackend::openAt(foreign.path(), &error));
    EXPECT_NE(error.find("belongs to another user (uid 65534)"), std::string::npos) << error;
    winsys::Reason why;
    EXPECT_FALSE(winsys::sway::SwayBackend::openAt(foreign.path(), &why));
    EXPECT_EQ(why.code, winsys::Reason::Code::peerOfAnotherUser);
    Ipc ipc;
    winsys::i3ipc::Version version;
    // The bare handshake, under "i3" with a 2000 ms limit, meets the same ownership check as the
    // backend.
    EXPECT_FALSE(ipc.handshake(foreign.path(), "i3", 2000, version, &error));
    EXPECT_NE(error.find("not believed"), std::string::npos) << error;

    // Root's own forged socket, opened to everyone by chmod 0777 so that unprivileged children can
    // connect to it at all.
    ForgedIpc roots([](std::uint32_t) { return std::string(kSwayVersion); });
    ASSERT_EQ(::chmod(roots.path().c_str(), 0777), 0);
    const auto askAs = [&](uid_t uid, const std::string& path) {
        // setgid comes first because once setuid drops root, the process can no longer change its
        // group. Exit code 3 marks a failed switch, apart from the 0 and 1 below. std::_Exit ends
        // the forked child without running destructors or exit handlers.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) std::_Exit(3);
        std::string why;
        const auto backend = winsys::sway::SwayBackend::openAt(path, &why);
        // The error goes to stderr so that EXPECT_EXIT can match it against the expected text.
        std::fputs(why.c_str(), stderr);
        std::_Exit(backend ? 0 : 1);
    };
    // Exit 0 means the backend opened and exit 1 that it was refused. Running as 65534, the child
    // accepts its own user's socket.
    EXPECT_EXIT(askAs(65534, foreign.path()), ::testing::ExitedWithCode(0), "")
        << "its own user's socket";
    // A different unprivileged user is refused, and its error has "not believed" in it.
    EXPECT_EXIT(askAs(65533, foreign.path()), ::testing::ExitedWithCode(1), "not believed");
    // An unprivileged user accepts root's socket.
    EXPECT_EXIT(askAs(65533, roots.path()), ::testing::ExitedWithCode(0), "") << "root's socket";
}

// A tree of one workspace on a shown output holding tiled.
std::string swayTree(const std::string& tiled) {
    // The tree holds the root, one output whose current_workspace names workspace "1", and that
    // workspace. tiled is spliced into the workspace's nodes unescaped, so callers pass JSON text.
    return R"({"type":"root","nodes":[{"type":"output","name":"HEADLESS-1",)"
           R"("current_workspace":"1","nodes":[{"type":"workspace","name":"1","nodes":[)" +
           tiled + R"(],"floating_nodes":[]}]}]})";
}

std::string swayView(const std::string& members) {
    // members is spliced after "visible" and a comma, so it must be JSON members with no trailing
    // comma.
    return R"({"id":7,"shell":"xdg_shell","name":"t","app_id":"a","visible":true,)" + members + "}";
}

std::string nestedSway(int depth) {
    // open and close grow in step, so the depth levels of con nodes always close with balanced
    // brackets around the single view.
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += R"({"id":9,"type":"con","nodes":[)";
        close += "]}";
    }
    // The view's rect, x 1, y 2, width 3, height 4, gives the Rect {1, 2, 4, 6}: right is x plus
    // width, bottom is y plus height.
    return swayTree(open + swayView(R"("rect":{"x":1,"y":2,"width":3,"height":4})") + close);
}

// parseTree refuses a whole tree when it is too deep or when its root's type is no string. Members
// of the wrong kind and numbers beyond int's range do not refuse it; they read as 0 or saturate.
TEST(SwayTree, TreesTooDeepOrOfAnotherKindAreRefusedAndNumbersSaturate) {
    struct Case {
        const char* what;
        std::string json;
        bool isTree;
        // Each view's frame as a Rect of left, top, right and bottom. 40 levels still yield the
        // view; 10,000 levels yield none.
        std::vector<Rect> frames;
    } cases[] = {
        {"plausibly deep", nestedSway(40), true, {{1, 2, 4, 6}}},
        {"10,000 levels deep", nestedSway(10000), false, {}},
        {"root of another kind", R"({"type":["root"],"nodes":[]})", false, {}},
        {"members of another kind",
         swayTree(swayView(R"("rect":{"x":"1","y":[2],"width":null},"deco_rect":5,)"
                           R"("fullscreen_mode":"yes","focus":{"a":1},"nodes":3)")),
         true,
         {{0, 0, 0, 0}}},
        {"coordinates near the limits",
         swayTree(swayView(R"("rect":{"x":2147483600,"y":-2147483600,"width":2147483647,)"
                           R"("height":-9223372036854775808},"deco_rect":{"height":2147483647})")),
         true,
         {{2147483600, INT32_MIN, INT32_MAX, INT32_MIN}}},
        {"a count that is no integer",
         swayTree(swayView(R"("rect":{"x":1e300,"y":18446744073709551615,"width":1.5})")),
         true,
         {{0, 0, 0, 0}}},
    };
    // Near the limits, x 2147483600 plus width INT32_MAX saturates right at INT32_MAX. The
    // expected top is INT32_MIN, not y's -2147483600, so the deco_rect height 2147483647 is taken
    // from y and saturates. A height of -2^63 sends bottom to INT32_MIN as well. The values 1e300,
    // 2^64-1 and 1.5 read as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<winsys::sway::View> views;
        // The parsed views are checked even when parseTree returns false, so a refused tree must
        // leave views empty.
        EXPECT_EQ(winsys::sway::parseTree(c.json, views), c.isTree);
        std::vector<Rect> frames;
        for (const auto& v : views)
            frames.push_back(v.frame);
        EXPECT_EQ(frames, c.frames);
    }
}

// sway copies X11 titles into its tree as their programs set them, bytes that are not UTF-8
// included; every other title keeps its characters, the last private-use plane's too.
TEST(SwayTree, TitlesAndClassesReadBackExactlyBesideBytesThatAreNotUtf8) {
    // The plane-16 characters named in the comment above, joined by bars.
    const std::string plane16 = "\xF4\x8F\xBC\x80|\xF4\x8F\xBD\x81|\xF4\x8F\xBF\xBF";
    // Bytes that are not UTF-8; they go into the JSON raw.
    const std::string stray = "\xFF\xC0\xE3\x81";
    // title and appId are spliced between quotes unescaped, so the raw bytes reach parseTree as
    // sway would send them.
    const auto view = [](int id, const std::string& title, const std::string& appId) {
        return R"({"id":)" + std::to_string(id) + R"(,"shell":"xdg_shell","name":")" + title +
               R"(","app_id":")" + appId + R"("})";
    };
    std::vector<winsys::sway::View> views;
    ASSERT_TRUE(winsys::sway::parseTree(
        swayTree(view(1, "a" + stray, "x" + plane16) + "," + view(2, plane16, stray)), views));
    ASSERT_EQ(views.size(), 2u);
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& v : views)
        names.emplace_back(v.title, v.className);
    EXPECT_EQ(names, (std::vector<std::pair<std::string, std::string>>{{"a" + stray, "x" + plane16},
                                                                       {plane16, stray}}));
}

TEST(SwayTree, TheProcessIsTheViewsPidAndTheFocusedViewIsTheActiveOne) {
    std::vector<winsys::sway::View> views;
    // Only the literal true marks a view active; "yes" does not. A pid of -1, and 2147483648, one
    // past INT32_MAX, both read as 0.
    ASSERT_TRUE(winsys::sway::parseTree(swayTree(swayView(R"("pid":4242,"focused":true)") + "," +
                                                 swayView(R"("pid":-1,"focused":"yes")") + "," +
                                                 swayView(R"("pid":2147483648)")),
                                        views));
    std::vector<std::pair<std::uint32_t, bool>> facts;
    for (const auto& v : views)
        facts.emplace_back(v.pid, v.active);
    EXPECT_EQ(facts,
              (std::vector<std::pair<std::uint32_t, bool>>{{4242, true}, {0, false}, {0, false}}));
}

TEST(SwayForged, ATreeTooDeepListsNothingAndTheNextAnswerIsReadAgain) {
    int trees = 0;
    ForgedIpc forged([&](std::uint32_t type) -> std::optional<std::string> {
        // Type 7 is i3 IPC's GET_VERSION. Every other request is taken as a tree request: the
        // first is answered 10,000 levels deep, later ones 3 levels deep.
        if (type == 7) return std::string(kSwayVersion);
        return ++trees == 1 ? nestedSway(10000) : nestedSway(3);
    });
    auto backend = winsys::sway::SwayBackend::openAt(forged.path(), nullptr);
    ASSERT_TRUE(backend);
    // The callback counts windows into the int whose address rides in the intptr_t argument.
    const auto count = [](winsys::Handle, std::intptr_t n) {
        ++*reinterpret_cast<int*>(n);
        return 1;
    };
    int seen = 0;
    // The too-deep tree makes enumerate fail and count nothing. The next call reads the shallow
    // tree and finds its one view, so seen ends at 1.
    EXPECT_FALSE(backend->enumerate(count, reinterpret_cast<std::intptr_t>(&seen)));
    EXPECT_TRUE(backend->enumerate(count, reinterpret_cast<std::intptr_t>(&seen)));
    EXPECT_EQ(seen, 1);
    // A refused answer leaves the backend usable, with broken() still false.
    EXPECT_FALSE(backend->broken()) << "a wrong answer is no sway gone";
}

// sway's window event, as it sends one when a window is made.
std::string windowEvent() {
    // The event bit with type 3, followed by the body. The frame's first 14 bytes are the i3
    // header: magic, length and type.
    return ipcFrame(winsys::i3ipc::kEventBit | 3, R"({"change":"new","container":{"id":7}})");
}

std::size_t subscriptions(ForgedIpc& forged) {
    // Counts the requests whose type, the pair's first member, is Subscribe.
    const auto all = forged.requests();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const auto& r) {
        return r.first == static_cast<std::uint32_t>(Message::Subscribe);
    }));
}

// A wait of ten minutes, far beyond the test's own time limit: it returns on an event or on
// what ends the event connection, never by running out.
constexpr int kLongWait = 600000;

TEST(SwayForged, AnEventEndsAWaitAndOneMalformedOrRefusedLeavesAPollAndANewSubscription) {
    // A success reply of type 2, SUBSCRIBE. Each case appends what follows it on the event
    // connection.
    const std::string subscribed = ipcFrame(2, R"({"success":true})");
    struct Case {
        const char* what;
        std::string subscribe;     // the answer to the subscription, the events after it included
        std::size_t subscriptions; // after three waits
    } cases[] = {
        {"an event", subscribed + windowEvent(), 1},
        {"three at once", subscribed + windowEvent() + windowEvent() + windowEvent(), 1},
        {"a reply where an event belongs", subscribed + ipcFrame(4, "{}"), 2},
        {"no i3-ipc magic", subscribed + "i3-ipX" + windowEvent().substr(6), 2},
        {"a length beyond any message",
         subscribed + headerClaiming(0xFFFFFFFFu, "{", winsys::i3ipc::kEventBit | 3), 2},
        {"an event cut off", subscribed + windowEvent().substr(0, 20), 2},
        {"a subscription refused", ipcFrame(2, R"({"success":false})"), 3},
        {"a subscription answered with no JSON", ipcFrame(2, R"({"success":)"), 3},
    };
    // The expected counts work out as follows. A good event keeps one subscription across the
    // three waits. Anything malformed on the event stream ends that connection, and the next wait
    // subscribes again, making 2. A subscription that is refused or unparsable leaves each wait to
    // subscribe anew, making 3. "no i3-ipc magic" overwrites a frame's 6 magic bytes, and "an
    // event cut off" keeps 20 bytes: the 14-byte header and 6 of the body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgedIpc forged(
            [&](std::uint32_t type) -> std::optional<std::string> {
                // Answers here are whole frames, so the version reply is framed with ipcFrame
                // rather than sent bare.
                if (type == 7) return ipcFrame(7, kSwayVersion);
                if (type == 2) return c.subscribe;
                return ipcFrame(type, nestedSway(1));
            },
            true);
        auto backend = winsys::sway::SwayBackend::openAt(forged.path(), nullptr);
        ASSERT_TRUE(backend);
        backend->setIpcTimeout(300);
        backend->awaitChange(0); // subscribes and returns, to have the windows read first
        // This wait returns on the event or when the event connection ends. A wait left to run its
        // full ten minutes would exceed the test's time limit.
        backend->awaitChange(kLongWait);
        // A short third wait, after which the subscription count is read.
        backend->awaitChange(100);
        EXPECT_EQ(subscriptions(forged), c.subscriptions);
        // The requests' own connection is untouched by whatever the events' did.
        EXPECT_TRUE(backend->enumerate([](winsys::Handle, std::intptr_t) { return 1; }, 0));
        EXPECT_FALSE(backend->broken());
    }
}

// The same for Wayfire's framing and its watch.
TEST(WayfireForged, AnEventEndsAWaitAndOneMalformedOrRefusedLeavesAPollAndANewWatch) {
    using testsupport::wayfireFrame;
    const std::string watching = wayfireFrame(R"({"result":"ok"})");
    const std::string mapped = wayfireFrame(R"({"event":"view-mapped","view":{"id":7}})");
    // Four bytes of 0xFF as the length, followed by a single byte of body.
    const std::string tooLong = "\xFF\xFF\xFF\xFF{";
    struct Case {
        const char* what;
        std::string watch;   // the answer to the watch, the events after it included
        std::size_t watches; // after three waits
    } cases[] = {
        {"an event", watching + mapped, 1},
        {"three at once", watching + mapped + mapped + mapped, 1},
        {"a length beyond any message", watching + tooLong, 2},
        {"an event cut off", watching + mapped.substr(0, 12), 2},
        {"a watch refused", wayfireFrame(R"({"error":"Event not found"})"), 3},
        {"a watch answered with nothing", wayfireFrame(""), 3},
    };
    // The counts mirror the sway test. 1 means events arrived; 2 means a malformed stream was
    // followed by a new watch; 3 means the watch itself failed at every wait.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgedIpc forged(
            ForgedIpc::WayfireAnswer([&](const std::string& method) -> std::optional<std::string> {
                // Only the watch method gets the case's answer. Every other method, window lists
                // included, gets an empty array.
                if (method == "window-rules/events/watch") return c.watch;
                return wayfireFrame("[]");
            }),
            true);
        auto backend = winsys::wayfire::WayfireBackend::openAt(forged.path(), nullptr);
        ASSERT_TRUE(backend);
        backend->setTimeouts(300, 0);
        backend->awaitChange(0); // watches and returns, to have the windows read first
        backend->awaitChange(kLongWait);
        backend->awaitChange(100);
        const auto all = forged.requests();
        // Watches are counted by finding the method's text in each request's second member.
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [](const auto& r) {
                                    return r.second.find("events/watch") != std::string::npos;
                                }),
                  static_cast<std::ptrdiff_t>(c.watches));
        EXPECT_TRUE(backend->enumerate([](winsys::Handle, std::intptr_t) { return 1; }, 0));
        EXPECT_FALSE(backend->broken());
    }
}

TEST(GnomeSnapshot, MembersOfAnotherKindReadAsAbsentAndNumbersSaturate) {
    // The entry with the numeric id 7, the bare 3 and the null are all dropped, leaving 2 windows.
    const auto windows = winsys::gnome::parseSnapshot(
        R"([{"id":"5","title":7,"class":["c"],"minimized":"yes","xid":-3,"x":1e300,)"
        R"("y":-2147483648,"width":2147483647,"height":"1"},)"
        R"({"id":"6","title":"t","xid":4294967296,"x":2147483000,"width":1e10},)"
        R"({"id":7,"title":"number ids lose precision"}, 3, null])");
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2u);
    // In the first window, members of the wrong kind read as empty or false, and xid -3 reads as
    // 0. x 1e300 saturates left at INT32_MAX and y gives INT32_MIN. Right is x plus width, capped
    // at INT32_MAX. The string height leaves bottom at the top's INT32_MIN.
    const auto& odd = (*windows)[0];
    EXPECT_EQ(odd.title, "");
    EXPECT_EQ(odd.className, "");
    EXPECT_FALSE(odd.minimised);
    EXPECT_EQ(odd.x11, 0u);
    EXPECT_EQ(odd.frame, (Rect{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}));
    // xid 2^32 is one past 32 bits, so it reads as 0. Width 1e10 saturates right at INT32_MAX, and
    // the missing y and height leave top and bottom at 0.
    const auto& far = (*windows)[1];
    EXPECT_EQ(far.x11, 0u) << "no X11 window id is that large";
    EXPECT_EQ(far.frame, (Rect{2147483000, 0, INT32_MAX, 0}));
    // An object where a list belongs refuses the whole snapshot.
    EXPECT_FALSE(winsys::gnome::parseSnapshot(R"({"windows":[]})")) << "no list";
}

// mutter says -1 (43) or 0 (later) for a process it does not know.
TEST(GnomeSnapshot, AProcessIdNoPidTHoldsIsUnknownAndOnlyTrueIsActive) {
    using winsys::gnome::GnomeBackend;
    const auto newer = winsys::gnome::parseSnapshot(
        R"([{"id":"5","pid":4242,"active":true},{"id":"6","pid":-1,"active":false},)"
        R"({"id":"7","pid":0},{"id":"8","pid":4294967296,"active":"yes"},{"id":"9","pid":1.5}])");
    ASSERT_TRUE(newer);
    // Pids -1, 0, 2^32 and 1.5 all read as 0. Only the boolean true sets active; "yes" does not,
    // and an absent active is false.
    std::vector<std::pair<std::uint32_t, bool>> got;
    for (const GnomeBackend::Window& w : *newer)
        got.emplace_back(w.pid, w.active);
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, bool>>{
                       {4242, true}, {0, false}, {0, false}, {0, false}, {0, false}}))
        << "-1, 0 and numbers no pid_t holds are no process";
}

// Both extents properties are any client's to set, to whatever it likes.
winsys::x11::Property cardinals(std::vector<std::uint32_t> values,
                                xcb_atom_t type = XCB_ATOM_CARDINAL) {
    // Present with format 32 and the given type, so believeExtents sees a 32-bit property. The
    // values are copied in host byte order, four bytes each.
    winsys::x11::Property p;
    p.present = true;
    p.type = type;
    p.format = 32;
    p.bytes.assign(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    return p;
}

TEST(X11Frame, TheVisibleFrameBelievesOnlyExtentsAWindowCanHave) {
    using winsys::x11::Property;
    const Property none;
    const Property decorations = cardinals({5, 5, 29, 5});
    const Property gtk = cardinals({26, 26, 23, 29});
    struct Case {
        const char* what;
        Property frame, shadows;
        Rect visible; // of a 452x399 client window at (100, 200)
    } cases[] = {
        {"no extents: the window itself", none, none, {100, 200, 552, 599}},
        {"decorations widen it", decorations, none, {95, 171, 557, 604}},
        {"shadows inside it are left out", none, gtk, {126, 223, 526, 570}},
        {"zero decorations do not hide the shadows",
         cardinals({0, 0, 0, 0}),
         gtk,
         {126, 223, 526, 570}},
        {"a manager's own frame is what shows", decorations, gtk, {95, 171, 557, 604}},
        {"shadows as wide as the window", none, cardinals({226, 226, 0, 0}), {100, 200, 552, 599}},
        {"shadows as high as the window", none, cardinals({0, 0, 399, 0}), {100, 200, 552, 599}},
        {"shadows beyond the protocol",
         none,
         cardinals({0xFFFFFFFF, 0, 0, 0}),
         {100, 200, 552, 599}},
        {"decorations beyond the protocol",
         cardinals({0xFFFFFFFF, 0xFFFFFFFF, 0, 0}),
         gtk,
         {126, 223, 526, 570}},
        {"a frame too large for 16 bits", cardinals({0, 0, 65137, 0}), none, {100, 200, 552, 599}},
        {"three values", none, cardinals({26, 26, 23}), {100, 200, 552, 599}},
        {"not CARDINAL", none, cardinals({26, 26, 23, 29}, XCB_ATOM_STRING), {100, 200, 552, 599}},
    };
    // The client window is 452x399 at (100, 200), so with no extents the Rect is {100, 200, 552,
    // 599}. Extents run left, right, top, bottom: decorations {5, 5, 29, 5} widen it to {95, 171,
    // 557, 604}, and gtk shadows {26, 26, 23, 29} shrink it to {126, 223, 526, 570}. Some shadows
    // are ignored: those that take the whole width (226+226) or height (399), 0xFFFFFFFF values,
    // three values, or a type other than CARDINAL. A top of 65137 plus 399 would reach 65536,
    // beyond 16 bits.
    for (const Case& c : cases) {
        winsys::x11::Geometry g;
        g.ok = true;
        g.x = 100;
        g.y = 200;
        g.width = 452;
        g.height = 399;
        // believeExtents adjusts g from the two properties, and outerOf returns the visible
        // rectangle. Believed decorations win over shadows. Zero decorations, or decorations that
        // are not believed, leave the shadows applied.
        winsys::x11::believeExtents(g, c.frame, c.shadows);
        EXPECT_EQ(winsys::x11::outerOf(g), c.visible) << c.what;
    }
}

} // namespace
