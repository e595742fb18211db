/*
 * Gives the keyring interface its out-of-line virtual destructor.
 */
#include "facilities/secretkeyring.h"

SecretKeyring::~SecretKeyring() = default;
