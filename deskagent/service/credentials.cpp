/*
 * Reads and writes the sign-in details in the user's settings store. The password is sealed and
 * opened through PasswordProtection with the keyring given at construction, so save and load must
 * use the same one. The address and the choice are plain settings under the root key, while the
 * sealed password lives under settingsKey().
 */
#include "service/credentials.h"

#include "core/settingsstore.h"
#include "keyring/secretservicekeyring.h"
#include "service/passwordprotection.h"

// The default constructor makes a Secret Service keyring; another keyring can be passed through
// the second constructor.
Credentials::Credentials()
    : Credentials(std::make_shared<SecretServiceKeyring>())
{
}

Credentials::Credentials(std::shared_ptr<SecretKeyring> keyring)
    : m_keyring(std::move(keyring))
{
}

void Credentials::setAutoLogin(bool on)
{
    m_autoLogin = on;
    m_autoLoginArmed = on;
}

bool Credentials::load()
{
    const QString root = SettingsStore::rootKey();
    m_email = SettingsStore::readSettingText(root, emailValueName());
    // Reading the choice arms automatic sign-in again, undoing an earlier disarmAutoLogin. The
    // address and the choice are set even when the password below cannot be restored.
    setAutoLogin(SettingsStore::readSettingNumber(root, autoLoginValueName(), 0) != 0);

    const auto sealed = SettingsStore::readBinary(SettingsHive::Hive::User, settingsKey(), passwordValueName());
    if (!sealed)
        return false;
    const auto password = PasswordProtection(*m_keyring).open(*sealed);
    if (!password)
        return false;
    m_password = *password;
    return true;
}

bool Credentials::save()
{
    const QString root = SettingsStore::rootKey();
    // Each write is still attempted after an earlier one failed, because stored is tested last in
    // every chain. The address is also written before its result is combined.
    bool stored = SettingsStore::writeSettingNumber(root, autoLoginValueName(), m_autoLogin ? 1 : 0);
    if (m_autoLogin) {
        const auto sealed = PasswordProtection(*m_keyring).seal(m_password);
        stored = sealed
            && SettingsStore::writeBinary(SettingsHive::Hive::User, settingsKey(), passwordValueName(), *sealed)
            && stored;
    }
    return SettingsStore::writeSettingText(root, emailValueName(), m_email) && stored;
}

QString Credentials::settingsKey() { return SettingsStore::rootKey() + QStringLiteral("\\Settings"); }

QString Credentials::emailValueName() { return QStringLiteral("Service_User"); }

QString Credentials::passwordValueName() { return QStringLiteral("Service_Pass"); }

QString Credentials::autoLoginValueName() { return QStringLiteral("Service_AutoLogin"); }
