# One read-out through the DS2480B backend and the emulated adapter, paced at
# the 9600-baud line rate: serial traffic, time, and the line-rate minimum.
add_executable(ds2480_bench ${CMAKE_CURRENT_LIST_DIR}/ds2480_bench.cpp)
target_link_libraries(ds2480_bench PRIVATE kv517_onewire kv517_adapter kv517_ds2480emu)
