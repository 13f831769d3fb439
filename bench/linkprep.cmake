# linkprep streaming a million fixed-column records against cp.
# Build the target, then run: build/bench/linkprep_stream_bench.py build/bin/linkprep
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/linkprep_stream_bench.py
               ${CMAKE_CURRENT_BINARY_DIR}/linkprep_stream_bench.py COPYONLY)
if(TARGET linkprep)
  add_custom_target(linkprep_stream_bench ALL DEPENDS linkprep
                    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/linkprep_stream_bench.py)
endif()
