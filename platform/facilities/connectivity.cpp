/*
 * Gives the connectivity interface its out-of-line virtual destructor.
 */
#include "facilities/connectivity.h"

Connectivity::~Connectivity() = default;
