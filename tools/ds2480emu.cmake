# The DS2480B adapter emulator on a pseudo-terminal: a library for the tests
# and the benchmark, and a program for trying kv517 without hardware.
add_library(kv517_ds2480emu STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ds2480emu/emulator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ds2480emu/pty_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ds2480emu/sensors.cpp
)
target_include_directories(kv517_ds2480emu PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv517_ds2480emu PUBLIC kv517_adapter Threads::Threads)

add_executable(ds2480emu ${CMAKE_CURRENT_LIST_DIR}/ds2480emu/main.cpp)
target_link_libraries(ds2480emu PRIVATE kv517_ds2480emu)
