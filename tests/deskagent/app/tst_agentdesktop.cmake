# Asks a stand-in compositor on the session bus and the X display of the test session; it shows no window.
set(TEST_ENV QT_QPA_PLATFORM=offscreen)
# The compositor's names are one per session bus, and the test run shares one bus.
set(TEST_RESOURCE_LOCK compositor_idle_names)
