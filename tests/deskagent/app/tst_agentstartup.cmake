# Starts the agent through the bus, on the X display and without one, and looks for its windows.
list(APPEND TEST_EXTRA_LIBS vistrel_agentconnection vistrel_connectivity PkgConfig::X11)
list(APPEND TEST_ENV VISTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR})
set(TEST_RUN_SERIAL TRUE)
