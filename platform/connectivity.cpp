/*
 * The interface's virtual destructor, defined out of line.
 */
#include "connectivity.h"

Connectivity::~Connectivity() = default;
