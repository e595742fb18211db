/*
 * Defines the destructor out of line, as the compiler's default.
 */
#include "useridletime.h"

UserIdleTime::~UserIdleTime() = default;
