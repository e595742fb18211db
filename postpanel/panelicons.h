#pragma once

// The icon resources of the upload list, drawn once per process: the four folder pictures of the
// folder list (207, 214, 208, 218), the members icon (215) and the address book icon. GUI thread only.
#include <QIcon>

class PanelIcons {
public:
    // A 16 x 16 picture for an icon resource of PostPanelIds::Icon; a plain folder for another number.
    static QIcon icon(int resourceId);
    static QIcon addressBook();
};
