#pragma once

// What an item handed to the upload list is (IShareUI::AddItem). The numbers are those hosts have
// always passed, so they stay as they are.
enum class ShareItemType : int {
    File = 0,
    Page = 1, // a web page
    Link = 2, // a web address uploaded as a link
};
