# Runs a bus of its own and calls on it as another user; it shows no window.
set(TEST_ENV QT_QPA_PLATFORM=offscreen)
