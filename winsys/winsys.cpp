// SPDX-License-Identifier: MIT
// winsys.cpp: the free window operations, forwarding to the installed backend.
#include "winsys.h"

#include "text/utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace winsys {

namespace {
// Holds the one process-wide backend, created empty on first call. Assigning through it destroys
// the backend it held before.
std::unique_ptr<Backend>& slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

// Writes nothing when there is no buffer or no room. With maxCount 1 it writes only the NUL and
// returns 0. Otherwise it always NUL-terminates after the copied bytes.
int copyCut(const std::string& value, char* buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    const std::size_t n = text::utf8Prefix(value, static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
} // namespace

namespace {
// What install(nullptr) hands back, as a reference cannot be null: a desktop without windows.
class NoWindows final : public Backend {
public:
    bool enumerate(EnumCallback, std::intptr_t) override { return false; }
    bool title(Handle, std::string&) override { return false; }
    bool className(Handle, std::string&) override { return false; }
    bool iconic(Handle) override { return false; }
    bool visible(Handle) override { return false; }
    Handle find(const char*, const std::string&) override { return 0; }
    bool frame(Handle, Rect&) override { return false; }
    bool moveResize(Handle, int, int, int, int, bool) override { return false; }
    bool raise(Handle) override { return false; }
    std::string windowId(Handle) override { return {}; }
    Handle windowById(const std::string&) override { return 0; }
    bool processId(Handle, std::uint32_t&) override { return false; }
    Handle activeWindow() override { return 0; }
};
} // namespace

// After install(nullptr) the slot is empty, so installed() is null and the free functions report
// no windows. The static NoWindows is returned only so the caller has something to hold.
Backend& install(std::unique_ptr<Backend> backend) {
    slot() = std::move(backend);
    if (!slot()) {
        static NoWindows none;
        return none;
    }
    return *slot();
}

Backend* installed() {
    return slot().get();
}

std::int32_t saturated(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

std::int32_t widthOf(const Rect& r) {
    // The subtraction is done in 64 bits. For example, Left INT32_MIN and Right INT32_MAX give
    // 4294967295, which saturates to INT32_MAX instead of wrapping.
    return saturated(std::int64_t{r.Right} - r.Left);
}
std::int32_t heightOf(const Rect& r) {
    return saturated(std::int64_t{r.Bottom} - r.Top);
}
std::int32_t farEdge(std::int32_t x, std::int32_t extent) {
    return saturated(std::int64_t{x} + extent);
}

bool EnumWindows(EnumCallback callback, std::intptr_t param) {
    Backend* b = installed();
    return b && callback && b->enumerate(callback, param);
}

int GetWindowTextA(Handle window, char* buffer, int maxCount) {
    Backend* b = installed();
    std::string title;
    // A failed read still leaves an empty string in the buffer, so a caller that ignores the
    // result does not read stale bytes.
    if (!b || window == 0 || !b->title(window, title)) {
        if (buffer && maxCount > 0) buffer[0] = '\0';
        return 0;
    }
    return copyCut(title, buffer, maxCount);
}

bool IsIconic(Handle window) {
    Backend* b = installed();
    return b && window != 0 && b->iconic(window);
}

bool IsWindowVisible(Handle window) {
    Backend* b = installed();
    return b && window != 0 && b->visible(window);
}

int GetClassNameA(Handle window, char* buffer, int maxCount) {
    Backend* b = installed();
    std::string name;
    if (!b || window == 0 || !b->className(window, name)) {
        if (buffer && maxCount > 0) buffer[0] = '\0';
        return 0;
    }
    return copyCut(name, buffer, maxCount);
}

Handle FindWindowA(const char* className, const char* title) {
    Backend* b = installed();
    // An empty or null title returns 0 without asking the backend.
    if (!b || !title || *title == '\0') return 0;
    return b->find(className, std::string(title));
}

bool GetWindowRect(Handle window, Rect* rect) {
    Backend* b = installed();
    return b && rect && window != 0 && b->frame(window, *rect);
}

namespace {
// What LastRefusal() answers: set by each MoveWindow and BringWindowToTop.
Refusal lastRefusal = Refusal::None;

// Must run after the operation it reports on, because refusal() describes the last moveResize or
// raise. A success, or a call with no backend, records None.
bool noted(Backend* b, bool done) {
    lastRefusal = !done && b ? b->refusal() : Refusal::None;
    return done;
}
} // namespace

bool MoveWindow(Handle window, int x, int y, int width, int height, bool repaint) {
    // A zero handle is treated like having no backend, so the backend is never asked and
    // LastRefusal becomes None.
    Backend* b = window != 0 ? installed() : nullptr;
    return noted(b, b && b->moveResize(window, x, y, width, height, repaint));
}

bool BringWindowToTop(Handle window) {
    Backend* b = window != 0 ? installed() : nullptr;
    return noted(b, b && b->raise(window));
}

Refusal LastRefusal() {
    return lastRefusal;
}

std::string WindowId(Handle window) {
    Backend* b = installed();
    return b && window != 0 ? b->windowId(window) : std::string();
}

Handle WindowById(const std::string& id) {
    Backend* b = installed();
    return b && !id.empty() ? b->windowById(id) : 0;
}

void Backend::awaitChange(int timeoutMs) {
    // The default wait hears nothing and just sleeps. For example, 500 sleeps 100 ms, and a
    // negative timeout does not sleep at all. Callers are expected to read again and call back in
    // a loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(timeoutMs, 0, kChangePollMs)));
}

bool WindowProcessId(Handle window, std::uint32_t* processId) {
    Backend* b = installed();
    // Reads into a local so that *processId is left untouched whenever the answer is false.
    std::uint32_t got = 0;
    if (!b || window == 0 || !processId || !b->processId(window, got)) return false;
    *processId = got;
    return true;
}

Handle ActiveWindow() {
    Backend* b = installed();
    return b ? b->activeWindow() : 0;
}

void AwaitChange(int timeoutMs) {
    if (Backend* b = installed()) {
        b->awaitChange(timeoutMs);
        return;
    }
    // Without a backend it falls back to the same bounded sleep, so a waiting caller's loop still
    // paces itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(timeoutMs, 0, kChangePollMs)));
}

} // namespace winsys
