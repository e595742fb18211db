# Takes the agent's bus name for its own objects, so no other agent may run beside it.
list(APPEND TEST_EXTRA_LIBS vistrel_agentconnection)
set(TEST_RUN_SERIAL TRUE)
