#pragma once

// The sinks connected to one outgoing event interface of a control. The point does not own its
// sinks: a sink must be unadvised before it is destroyed. GUI thread only, like the control.
#include <QtGlobal>

#include <algorithm>
#include <vector>

template <typename Sink> class ConnectionPoint {
public:
    // A cookie for unadvise, never 0; 0 when there is no sink.
    quint32 advise(Sink* sink)
    {
        if (!sink)
            return 0;
        if (++m_lastCookie == 0)
            ++m_lastCookie;
        m_sinks.push_back({ m_lastCookie, sink });
        return m_lastCookie;
    }

    // False when no sink is connected under the cookie.
    bool unadvise(quint32 cookie)
    {
        const auto found = std::find_if(
            m_sinks.begin(), m_sinks.end(), [cookie](const Connection& c) { return c.cookie == cookie; });
        if (found == m_sinks.end())
            return false;
        m_sinks.erase(found);
        return true;
    }

    qsizetype count() const { return qsizetype(m_sinks.size()); }

    // Calls each sink in the order it was advised; what the sinks answer is ignored. A sink may
    // advise or unadvise during the call: one unadvised meanwhile is skipped, one advised meanwhile
    // hears from the next event on. A sink must not destroy the control that fires.
    template <typename Call> void fire(Call&& call) const
    {
        const std::vector<Connection> snapshot = m_sinks;
        for (const Connection& connection : snapshot) {
            if (isAdvised(connection))
                call(*connection.sink);
        }
    }

private:
    struct Connection {
        quint32 cookie;
        Sink* sink;
    };

    bool isAdvised(const Connection& connection) const
    {
        return std::any_of(m_sinks.begin(), m_sinks.end(),
            [&connection](const Connection& c) { return c.cookie == connection.cookie; });
    }

    std::vector<Connection> m_sinks;
    quint32 m_lastCookie = 0;
};
