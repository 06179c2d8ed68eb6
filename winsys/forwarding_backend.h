// SPDX-License-Identifier: MIT
// forwarding_backend.h: a backend that passes every operation on to another one, for wrappers
// that change one or two of them.
#pragma once

#include "winsys/winsys.h"

#include <cstdint>
#include <memory>
#include <string>

namespace winsys {

// Every call goes to the target unless a subclass overrides it, so an operation added to
// Backend passes through every wrapper by default.
class ForwardingBackend : public Backend {
public:
    // Owns the target.
    explicit ForwardingBackend(std::unique_ptr<Backend> target)
        : owned_(std::move(target)), target_(owned_.get()) {}
    // Borrows the target, which outlives this backend.
    explicit ForwardingBackend(Backend& target) : target_(&target) {}

    // The backend every call goes to.
    Backend& target() const { return *target_; }

    bool enumerate(EnumCallback visit, std::intptr_t param) override {
        return target_->enumerate(visit, param);
    }
    bool title(Handle window, std::string& out) override { return target_->title(window, out); }
    bool className(Handle window, std::string& out) override {
        return target_->className(window, out);
    }
    bool iconic(Handle window) override { return target_->iconic(window); }
    bool visible(Handle window) override { return target_->visible(window); }
    Handle find(const char* className, const std::string& title) override {
        return target_->find(className, title);
    }
    bool frame(Handle window, Rect& out) override { return target_->frame(window, out); }
    bool moveResize(Handle window, int x, int y, int width, int height, bool repaint) override {
        return target_->moveResize(window, x, y, width, height, repaint);
    }
    bool raise(Handle window) override { return target_->raise(window); }
    Refusal refusal() const override { return target_->refusal(); }
    Reason failure() override { return target_->failure(); }
    int displayConnection() const override { return target_->displayConnection(); }
    std::string windowId(Handle window) override { return target_->windowId(window); }
    Handle windowById(const std::string& id) override { return target_->windowById(id); }
    bool processId(Handle window, std::uint32_t& out) override {
        return target_->processId(window, out);
    }
    Handle activeWindow() override { return target_->activeWindow(); }
    void awaitChange(int timeoutMs) override { target_->awaitChange(timeoutMs); }

private:
    std::unique_ptr<Backend> owned_;
    Backend* target_;
};

} // namespace winsys
