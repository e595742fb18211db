# Looks at the agent's windows and plays the notification area through Xlib.
list(APPEND TEST_EXTRA_LIBS PkgConfig::X11)
