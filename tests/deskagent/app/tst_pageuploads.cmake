# Takes the agent's bus name for its own objects, so no other agent may run beside it; serves its pages
# from a loopback web server and names the item controls' children.
list(APPEND TEST_EXTRA_LIBS vistrel_agentconnection PkgConfig::HTTPLIB)
set(TEST_RUN_SERIAL TRUE)
