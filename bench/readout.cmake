# Sensor read-out on the simulated bus: per-reading cost and the real wait.
add_executable(readout_bench ${CMAKE_CURRENT_LIST_DIR}/readout_bench.cpp)
target_link_libraries(readout_bench PRIVATE kv517_onewire kv517_adapter)
