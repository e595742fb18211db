# Names a web library that does not exist; it shows no window.
set(TEST_ENV QT_QPA_PLATFORM=offscreen VISTREL_CURL_LIBRARY=/nonexistent/libcurl.so.4)
