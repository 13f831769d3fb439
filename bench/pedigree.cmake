add_executable(pedigree_bench ${CMAKE_CURRENT_SOURCE_DIR}/pedigree_bench.cpp)
target_link_libraries(pedigree_bench PRIVATE linkage benchmark::benchmark)
