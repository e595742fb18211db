#pragma once

// The rule tables of the item window, one per kind of item, and the page table while no kind has
// been decided. Each call returns a fresh copy, so the engine's scratch fields are never shared
// between two controls. Any thread; nothing fails.
#include "core/layoutrule.h"
#include "itemkind.h"

#include <optional>
#include <vector>

class ItemLayouts {
public:
    // Ends with LayoutRule::end().
    static std::vector<LayoutRule> rules(std::optional<ItemKind::Kind> kind);

private:
    static std::vector<LayoutRule> pageRules();
    static std::vector<LayoutRule> pictureRules();
    static std::vector<LayoutRule> otherFileRules();
    static std::vector<LayoutRule> linkRules();
};
