# The fuzz targets: fuzz_<name>.cpp, run by CTest as fuzz.<name> from corpus/<name>/.
set(LARIAT_FUZZ_TARGETS convert option_scanner names headerstem escape)
# The output-stem splitter is still part of the end of CurlPerform; it gets a target
# (any body, any delimiter) once it is a function of its own.
