#pragma once

// The result codes and flags of the controls' interfaces, as the agent's automation uses them.
// Plain constants; usable from any thread.
#include <QtGlobal>

struct AutomationResult {
    static constexpr qint32 S_OK = 0; // done
    static constexpr qint32 S_FALSE = 1; // did not take place; the reason is the callee's to tell
    static constexpr qint32 E_NOINTERFACE = qint32(0x80004002); // the object does not offer the interface
    static constexpr qint32 E_FAIL = qint32(0x80004005); // a broken call

    // Automation booleans: a flag put in is true only when it is exactly VARIANT_TRUE.
    static constexpr qint32 VARIANT_TRUE = -1;
    static constexpr qint32 VARIANT_FALSE = 0;

    static constexpr bool succeeded(qint32 result) { return result >= 0; }
    static constexpr qint32 flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
    static constexpr bool isTrue(qint32 flag) { return flag == VARIANT_TRUE; }
};
