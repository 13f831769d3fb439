# locimport: loci per second and peak memory of an import of mixed types.
add_executable(locimport_bench ${CMAKE_CURRENT_LIST_DIR}/locimport_bench.cpp)
target_link_libraries(locimport_bench PRIVATE linkage)
