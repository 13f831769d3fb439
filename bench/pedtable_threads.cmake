# pedtable on 1, 2, 4 and 8 threads against cp on a million persons.
# Build the target, then run: build/bench/pedtable_threads_bench.py build/bin/pedtable
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/pedtable_threads_bench.py
               ${CMAKE_CURRENT_BINARY_DIR}/pedtable_threads_bench.py COPYONLY)
add_custom_target(pedtable_threads_bench ALL DEPENDS pedtable
                  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pedtable_threads_bench.py)
