#pragma once

// What the session tests share: the account, and sign-in answers played by a canned peer.
#include "cannedpeer.h"
#include "service/serviceclient.h"
#include "service/sessionstate.h"

namespace SessionFixture {

inline const QString ann = QStringLiteral("ann@example.org");
inline const QString password = QStringLiteral("s3cret");

inline QString loginAnswer(const QString& inner)
{
    return QStringLiteral("<Login><Token>T1</Token>%1</Login>").arg(inner);
}

// One refresh of `session` from a peer that answers `answer` to the sign-in.
inline void refreshFrom(SessionState& session, const QString& answer)
{
    CannedPeer peer(CannedPeer::resultEnvelope(answer));
    ServiceClient client({ peer.endPointUrl(), {}, {} }, [] { return QString(); });
    client.login(ann, password, session.foldersChangeTime(), session.lastMessagesTime());
    session.applyRefresh(client);
}

} // namespace SessionFixture
