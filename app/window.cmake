# The window and the program entry (Qt).
add_library(kv517_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/kv517u1.h
  ${CMAKE_CURRENT_LIST_DIR}/kv517u1_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kv517u1_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kv517u1_readout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kv517u1_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loop_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memo_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolkit.cpp
)
target_include_directories(kv517_app PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv517_app PUBLIC kv517_report kv517_onewire kv517_adapter kv517_settings Qt6::Widgets)
