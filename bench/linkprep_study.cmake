# A genome scan from a PLINK text set of 6000 SNPs. Build the target, then
# run: build/bench/linkprep_study_bench.py build/bin/linkprep
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/linkprep_study_bench.py
               ${CMAKE_CURRENT_BINARY_DIR}/linkprep_study_bench.py COPYONLY)
add_custom_target(linkprep_study_bench ALL DEPENDS linkprep
                  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/linkprep_study_bench.py)
