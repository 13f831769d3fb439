# load_loci: time per call and per lookup against a library of 10,000 entries.
add_executable(load_loci_bench ${CMAKE_CURRENT_LIST_DIR}/load_loci_bench.cpp)
target_link_libraries(load_loci_bench PRIVATE linkage benchmark::benchmark)
