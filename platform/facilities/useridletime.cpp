/*
 * Gives the idle time interface its out-of-line virtual destructor.
 */
#include "facilities/useridletime.h"

UserIdleTime::~UserIdleTime() = default;
