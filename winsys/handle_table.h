// SPDX-License-Identifier: MIT
// handle_table.h: small handles standing for a window system's own window ids.
#pragma once

#include "winsys/winsys.h"

#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

namespace winsys {

// Maps each window id a backend has seen to a handle, 1, 2, 3... in order of first sight, and
// back. A handle stays with its id for the table's life, so a handle from an old refresh names
// the same window or, once it has gone, none. Id is any hashable, comparable value: a con_id,
// a uuid string, a 64-bit window id.
template <class Id, class Hash = std::hash<Id>> class HandleTable {
public:
    // The handle standing for id, made on first sight; 0 once every handle is taken.
    Handle handleOf(const Id& id) {
        if (const auto it = handles_.find(id); it != handles_.end()) return it->second;
        if (ids_.size() >= std::numeric_limits<Handle>::max()) return 0;
        ids_.push_back(id);
        const auto handle = static_cast<Handle>(ids_.size());
        handles_.emplace(id, handle);
        return handle;
    }
    // The id a handle stands for; null for 0 and for handles this table never made.
    const Id* idOf(Handle handle) const {
        if (handle == 0 || handle > ids_.size()) return nullptr;
        return &ids_[handle - 1];
    }

private:
    std::unordered_map<Id, Handle, Hash> handles_;
    std::vector<Id> ids_; // ids_[handle - 1]
};

} // namespace winsys
