// SPDX-License-Identifier: MIT
// layout.cpp: look-ups over a form's layout, shared by every widget set.
#include "ui/components/layout.h"

#include <algorithm>

namespace layout {

const Control* Form::find(std::string_view name) const {
    for (const Control& c : controls)
        if (c.name == name) return &c;
    return nullptr;
}

namespace {
void walk(const Form& form, std::string_view parent, std::vector<const Control*>& out) {
    std::vector<const Control*> children;
    for (const Control& c : form.controls)
        if (c.parent == parent && c.tabOrder >= 0) children.push_back(&c);
    std::stable_sort(children.begin(), children.end(),
                     [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
    for (const Control* c : children) {
        // A group box takes no focus itself; its children stand in its place.
        if (c->kind == Kind::GroupBox)
            walk(form, c->name, out);
        else
            out.push_back(c);
    }
}
} // namespace

std::vector<const Control*> tabChain(const Form& form) {
    std::vector<const Control*> out;
    walk(form, {}, out);
    return out;
}

} // namespace layout
