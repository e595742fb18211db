#pragma once

// The cancel signal of one preparation job: set from the GUI thread, read by the job's worker. Once
// set it stays set; every job has its own, so a cancelled job never cancels the next one. Setting
// it wakes a worker waiting for the image slot.
#include <atomic>

class CancelEvent {
public:
    void set();
    bool isSet() const { return m_set.load(); }
    // For code that looks at the flag without knowing this class.
    const std::atomic<bool>* flag() const { return &m_set; }

private:
    std::atomic<bool> m_set { false };
};
