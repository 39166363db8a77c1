# The plot of a field's file: reading and drawing records of 4, 30 and 100 years at the window's
# size, whole and zoomed to a month. `cmake --build BUILD --target bench-plot` runs it.
add_executable(sorrelby-bench-plot ${CMAKE_CURRENT_LIST_DIR}/plot_bench.cpp)
target_link_libraries(sorrelby-bench-plot PRIVATE sorrelby_plots)
add_custom_target(bench-plot
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:sorrelby-bench-plot>
    DEPENDS sorrelby-bench-plot
    USES_TERMINAL)
