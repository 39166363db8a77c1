# The large case of the engine and run benchmarks (bench/run-bench runs them).
add_executable(sorrelby-bench-generate ${CMAKE_CURRENT_LIST_DIR}/generate_case.cpp)
