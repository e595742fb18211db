# Drives the agent the bus starts; its tray icon would dock beside other tests' icons.
list(APPEND TEST_EXTRA_LIBS vistrel_agentconnection vistrel_connectivity)
list(APPEND TEST_ENV VISTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR})
set(TEST_RUN_SERIAL TRUE)
