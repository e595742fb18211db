# Plays the notification area through Xlib for the tray menu test.
list(APPEND TEST_EXTRA_LIBS PkgConfig::X11)
# It takes the screen's notification area: icons of tests running beside it would dock there too.
set(TEST_RUN_SERIAL TRUE)
