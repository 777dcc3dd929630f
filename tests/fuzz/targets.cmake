# The fuzz targets: fuzz_<name>.cpp, run by CTest as fuzz.<name> from corpus/<name>/.
set(LARIAT_FUZZ_TARGETS convert option_scanner names headerstem escape split url json)
