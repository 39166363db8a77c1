# The field list workbook benchmark: a 50,000-row workbook in each format (bench/workbook_generator.py),
# timed by sorrelby-bench-fieldlist. `cmake --build BUILD --target bench-fieldlist` makes the data
# (once, into bench/data/fieldlist) and runs it.
add_executable(sorrelby-bench-fieldlist ${CMAKE_CURRENT_LIST_DIR}/fieldlist_bench.cpp)
target_link_libraries(sorrelby-bench-fieldlist PRIVATE sorrelby_fieldlist)

set(SORRELBY_FIELDLIST_BENCH_DATA ${CMAKE_CURRENT_LIST_DIR}/data/fieldlist)
add_custom_command(
    OUTPUT ${SORRELBY_FIELDLIST_BENCH_DATA}/fields-50000.xlsx ${SORRELBY_FIELDLIST_BENCH_DATA}/fields-50000.xls
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/workbook_generator.py ${SORRELBY_FIELDLIST_BENCH_DATA} 50000
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/workbook_generator.py
    COMMENT "Writing the 50,000-row field list workbooks")
add_custom_target(bench-fieldlist
    COMMAND sorrelby-bench-fieldlist ${SORRELBY_FIELDLIST_BENCH_DATA}/fields-50000.xlsx
        ${SORRELBY_FIELDLIST_BENCH_DATA}/fields-50000.xls
    DEPENDS sorrelby-bench-fieldlist ${SORRELBY_FIELDLIST_BENCH_DATA}/fields-50000.xlsx
        ${SORRELBY_FIELDLIST_BENCH_DATA}/fields-50000.xls
    USES_TERMINAL)
