/*
 * Builds a layout rule table for each kind of item by splicing row ranges of one full page table
 * and adding rules of its own, and ends every table with LayoutRule::end(). rules() picks the
 * builder. Having no kind and the Page kind both give the full page table.
 */
#include "itemlayouts.h"

#include "itemsheetids.h"

using namespace ItemSheetIds::Item;
using Layout::Bottom;
using Layout::Left;
using Layout::Right;
using Layout::Top;

namespace {

// P is the anchor for rules that refer to the parent window's edges.
constexpr int P = Layout::ParentId;

// The page table in full; the other tables are built from its rows (numbered from 1).
const LayoutRule pageTable[] = {
    LayoutRule::move(NameCaption, Top, P, Top, 3), // 1
    LayoutRule::move(NameCaption, Left, P, Left, 3),
    LayoutRule::move(NameBox, Left, NameCaption, Left, 0),
    LayoutRule::move(NameBox, Top, NameCaption, Bottom, 1),
    LayoutRule::move(DescriptionCaption, Top, NameBox, Bottom, 4), // 5
    LayoutRule::move(DescriptionBox, Top, DescriptionCaption, Bottom, 1),
    LayoutRule::move(ProgressBar, Left, DescriptionBox, Left, 0),
    LayoutRule::move(ProgressText, Left, ProgressBar, Right, 2),
    LayoutRule::move(ThumbnailList, Top, NameBox, Top, 0),
    LayoutRule::move(ThumbnailList, Right, P, Right, -5), // 10
    LayoutRule::stretch(DescriptionBox, Right, ThumbnailList, Left, -5),
    LayoutRule::stretch(DescriptionBox, Bottom, ThumbnailList, Bottom, 0),
    LayoutRule::move(ThumbnailCaption, Top, NameCaption, Top, 0),
    LayoutRule::move(ThumbnailCaption, Left, ThumbnailList, Left, 0),
    LayoutRule::stretch(NameBox, Right, ThumbnailList, Left, -5), // 15
    LayoutRule::move(ProgressBar, Bottom, P, Bottom, -16),
    LayoutRule::move(ProgressText, Top, ProgressBar, Top, 0),
    LayoutRule::move(EditContentLink, Top, ThumbnailList, Bottom, 2),
    LayoutRule::move(EditContentLink, Left, ThumbnailList, Left, 18),
    LayoutRule::move(DescriptionCaption, Left, NameBox, Left, 0), // 20
    LayoutRule::move(DescriptionBox, Left, DescriptionCaption, Left, 0),
    LayoutRule::move(TagsCaption, Top, DescriptionBox, Bottom, 3),
    LayoutRule::move(TagsCaption, Left, DescriptionBox, Left, 0),
    LayoutRule::move(TagsBox, Left, TagsCaption, Left, 0),
    LayoutRule::move(TagsBox, Top, TagsCaption, Bottom, 1), // 25
    LayoutRule::move(PopularTagsLink, Right, DescriptionBox, Right, 0),
    LayoutRule::move(PopularTagsLink, Top, TagsBox, Top, 2),
    LayoutRule::move(SeparatorText, Top, PopularTagsLink, Top, 0),
    LayoutRule::move(SeparatorText, Right, PopularTagsLink, Left, -2),
    LayoutRule::move(SuggestLink, Top, PopularTagsLink, Top, 0), // 30
    LayoutRule::move(SuggestLink, Right, SeparatorText, Left, -2),
    LayoutRule::stretch(TagsBox, Right, SuggestLink, Left, -3),
};

// Appends rows first..last of the page table, numbered from 1 as written above.
void addRows(std::vector<LayoutRule>& table, int first, int last)
{
    // Rows are 1-based and inclusive: first 9, last 15 copies pageTable[8] to pageTable[14], seven
    // rules. Nothing checks that 1 <= first <= last <= 32.
    table.insert(table.end(), pageTable + first - 1, pageTable + last);
}

// The name box reaching 10 units short of the right edge, for kinds without a Thumbnail box.
const LayoutRule nameToRightEdge = LayoutRule::stretch(NameBox, Right, P, Right, -10);
// Used where the description's right edge follows the name box instead of stretching to the
// thumbnail list.
const LayoutRule descriptionAsWideAsName = LayoutRule::stretch(DescriptionBox, Right, NameBox, Right, 0);

// The table is taken by value, so the terminator goes onto a copy that is then returned.
std::vector<LayoutRule> ended(std::vector<LayoutRule> table)
{
    table.push_back(LayoutRule::end());
    return table;
}

}

std::vector<LayoutRule> ItemLayouts::rules(std::optional<ItemKind::Kind> kind)
{
    if (!kind)
        return pageRules();
    switch (*kind) {
    case ItemKind::Picture:
        return pictureRules();
    case ItemKind::OtherFile:
        return otherFileRules();
    case ItemKind::Link:
        return linkRules();
    case ItemKind::Page:
        // Page leaves the switch and reaches the shared return, as does any value outside the
        // enum.
        break;
    }
    return pageRules();
}

std::vector<LayoutRule> ItemLayouts::pageRules()
{
    std::vector<LayoutRule> table;
    addRows(table, 1, 32);
    return ended(table);
}

std::vector<LayoutRule> ItemLayouts::pictureRules()
{
    std::vector<LayoutRule> table;
    // A picture keeps the name and description rows, 1 to 6. It drops the progress bar and
    // progress text rows (7, 8, 16 and 17) and the edit-content link rows (18 and 19).
    addRows(table, 1, 6);
    table.push_back(descriptionAsWideAsName);
    // Rows 9 to 15 keep the thumbnail list and its caption, and stretch the name and description
    // boxes to it.
    addRows(table, 9, 15);
    addRows(table, 20, 32);
    return ended(table);
}

std::vector<LayoutRule> ItemLayouts::otherFileRules()
{
    std::vector<LayoutRule> table;
    // Another file has no thumbnail list. Rows 9 to 19 are left out, and the name box reaches the
    // right edge instead of row 15's stretch to the list.
    addRows(table, 1, 4);
    table.push_back(nameToRightEdge);
    addRows(table, 5, 6);
    table.push_back(descriptionAsWideAsName);
    // Rows 20 to 32 give the left edges of the description and its caption, and the whole tags
    // block below the description.
    addRows(table, 20, 32);
    return ended(table);
}

std::vector<LayoutRule> ItemLayouts::linkRules()
{
    std::vector<LayoutRule> table;
    // A link inserts its source caption and box between the name and the description, so rows 5
    // and 6 are replaced.
    addRows(table, 1, 4);
    table.push_back(nameToRightEdge);
    // The source caption sits 4 units below the name box and the source box 1 unit below its
    // caption, the spacing rows 5 and 6 give the description.
    table.push_back(LayoutRule::move(SourceCaption, Top, NameBox, Bottom, 4));
    table.push_back(LayoutRule::move(SourceCaption, Left, NameBox, Left, 0));
    table.push_back(LayoutRule::move(SourceBox, Top, SourceCaption, Bottom, 1));
    table.push_back(LayoutRule::move(SourceBox, Left, SourceCaption, Left, 0));
    table.push_back(LayoutRule::stretch(SourceBox, Right, NameBox, Right, 0));
    // A fixed height of 20 units for the description of a link.
    table.push_back(LayoutRule::stretch(DescriptionBox, Bottom, DescriptionBox, Top, 20));
    // The description caption is moved below the source box rather than below the name box.
    table.push_back(LayoutRule::move(DescriptionCaption, Top, SourceBox, Bottom, 4));
    table.push_back(LayoutRule::move(DescriptionBox, Top, DescriptionCaption, Bottom, 1));
    table.push_back(descriptionAsWideAsName);
    addRows(table, 20, 32);
    return ended(table);
}
