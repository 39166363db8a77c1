# The map benchmark: 10,000 stations and 3,000 fields, read, chosen and drawn by sorrelby-bench-map.
# `cmake --build BUILD --target bench-map` runs it.
add_executable(sorrelby-bench-map ${CMAKE_CURRENT_LIST_DIR}/map_bench.cpp)
target_link_libraries(sorrelby-bench-map PRIVATE sorrelby_plots)
add_custom_target(bench-map
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:sorrelby-bench-map>
    DEPENDS sorrelby-bench-map
    USES_TERMINAL)
