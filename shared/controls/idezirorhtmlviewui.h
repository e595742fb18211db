#pragma once

// The editing surface's interface ("DezirorHTMLView"): the editor's members plus the formatting,
// colour and direction operations its toolbars use. GUI thread only. Colour modes are "ForeColor",
// "BackColor" and "BGColor" (the document's background); command names are the document's editing
// commands ("Bold", "JustifyLeft", "InsertOrderedList", "CreateLink", ...).
#include "controls/iqzhtmleditor.h"

#include <QColor>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <optional>

class IDezirorHTMLViewUI : public IQZHTMLEditor {
public:
    // "BackColor" takes SettingColorHighlight as its value and unselects afterwards.
    virtual void FormatSelected(const QString& formatType) = 0;
    // The same command with a value: "CreateLink" an address, "InsertImage" a picture address.
    virtual void FormatSelectedWith(const QString& formatType, const QString& value) = 0;
    virtual void ChangeFont(const QString& fontName) = 0;
    // 0 to 7, as the "FontSize" command takes them.
    virtual void ChangeFontSize(int size) = 0;
    virtual void ChangeColor(const QString& colorMode, const QColor& colour) = 0;
    // The current colour of the mode, given to done later; none when the value read is no colour or
    // there is no document.
    virtual void GetCurrentColor(const QString& colorMode, std::function<void(std::optional<QColor>)> done) = 0;
    // False when there is no document.
    virtual bool ChangeDirection(bool leftToRight) = 0;
    virtual void AutoFormat() = 0;
};

#define IDezirorHTMLViewUI_iid "org.norvane.vistrel.IDezirorHTMLViewUI/2.0"
Q_DECLARE_INTERFACE(IDezirorHTMLViewUI, IDezirorHTMLViewUI_iid)
