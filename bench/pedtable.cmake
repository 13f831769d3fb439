# pedtable on a million persons against cp and a python3-dbf script.
# Build the target, then run: build/bench/pedtable_bench.py build/bin/pedtable
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/pedtable_bench.py
               ${CMAKE_CURRENT_BINARY_DIR}/pedtable_bench.py COPYONLY)
add_custom_target(pedtable_bench ALL DEPENDS pedtable
                  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pedtable_bench.py)
