# linkprep --run --two-point: 40 markers over the bundled families with
# --jobs 1 and --jobs at the number of processors. Build the target, then
# run: build/bench/linkprep_scan_bench.py build/bin/linkprep examples
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/linkprep_scan_bench.py
               ${CMAKE_CURRENT_BINARY_DIR}/linkprep_scan_bench.py COPYONLY)
add_custom_target(linkprep_scan_bench ALL DEPENDS linkprep
                  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/linkprep_scan_bench.py)
