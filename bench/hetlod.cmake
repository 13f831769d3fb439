add_executable(hetlod_bench ${CMAKE_CURRENT_SOURCE_DIR}/hetlod_bench.cpp)
target_link_libraries(hetlod_bench PRIVATE hetlod_core benchmark::benchmark)
