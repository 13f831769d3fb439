# Loop breaking and rejoining in families where every person is a loop
# breaker: 1,000 to 16,000 trios.
add_executable(loop_breaking_bench ${CMAKE_CURRENT_LIST_DIR}/loop_breaking_bench.cpp)
target_link_libraries(loop_breaking_bench PRIVATE linkage benchmark::benchmark)
