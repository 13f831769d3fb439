# A whole genome scan at a study's size: linkprep --run --two-point over
# 400 microsatellites in 500 families of 10,000 persons (or with --snp
# 6,000 SNPs in 300 families), and --multipoint over one chromosome,
# against a bare loop of unknown and mlink on the same batches. Run by
# hand, never by ctest (see the README): build/bench/genome_scan_bench.py
# build/bin/linkprep [--snp] [--quick]
foreach(script genome_scan_bench.py genome_study.py)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${script} ${CMAKE_CURRENT_BINARY_DIR}/${script} COPYONLY)
endforeach()
if(TARGET linkprep)
  add_custom_target(genome_scan_bench ALL DEPENDS linkprep
                    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/genome_scan_bench.py
                            ${CMAKE_CURRENT_SOURCE_DIR}/genome_study.py)
endif()
