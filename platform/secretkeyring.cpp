/*
 * Gives the abstract keyring interface its out-of-line defaulted destructor.
 */
#include "secretkeyring.h"

SecretKeyring::~SecretKeyring() = default;
