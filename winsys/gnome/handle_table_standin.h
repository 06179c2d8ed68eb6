// SPDX-License-Identifier: MIT
// handle_table_standin.h: small handles for the shell's window ids, until winsys/ has its table.
#pragma once

#include "winsys/winsys.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace winsys::gnome {

class HandleTable {
public:
    Handle handleFor(std::uint64_t id) {
        const auto it = handles_.find(id);
        if (it != handles_.end()) return it->second;
        ids_.push_back(id);
        const auto h = static_cast<Handle>(ids_.size());
        handles_.emplace(id, h);
        return h;
    }
    const std::uint64_t* idOf(Handle h) const {
        return h == 0 || h > ids_.size() ? nullptr : &ids_[h - 1];
    }

private:
    std::unordered_map<std::uint64_t, Handle> handles_;
    std::vector<std::uint64_t> ids_;
};

} // namespace winsys::gnome
