# linkprep --draw on 1,000 families of ten: SVG, PDF and PNG against the
# same run without drawings. Build the target, then run:
#   build/bench/drawing_bench.py build/bin/linkprep examples tests
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/drawing_bench.py
               ${CMAKE_CURRENT_BINARY_DIR}/drawing_bench.py COPYONLY)
add_custom_target(drawing_bench ALL DEPENDS linkprep
                  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drawing_bench.py)
