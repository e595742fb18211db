#include "agentstrings.h"

#include <QHash>

QString AgentStrings::text(int id)
{
    static const QHash<int, QString> table {
        { ConnectFailed,
            QStringLiteral("Failed to connect to the Vistrel web service. Please check that you are connected to the "
                           "Internet and try again.") },
        { ClientVersion, QStringLiteral("1.108") },
    };
    return table.value(id);
}
