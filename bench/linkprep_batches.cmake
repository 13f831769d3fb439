# linkprep --run --two-point on a study of 400 families of 8 (three batches
# per marker), --jobs 1 and 8, against a shell loop of unknown and mlink on
# the same batches. Build the target, then run:
#   build/bench/linkprep_batches_bench.py build/bin/linkprep
set(SIMULATE_STUDY ${PROJECT_SOURCE_DIR}/tests/linkprep/simulate_study.py)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/linkprep_batches_bench.py
               ${CMAKE_CURRENT_BINARY_DIR}/linkprep_batches_bench.py @ONLY)
add_custom_target(linkprep_batches_bench ALL DEPENDS linkprep
                  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/linkprep_batches_bench.py)
