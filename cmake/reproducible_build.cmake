# The same source gives the same program wherever it is built: no folder names in file names
# the compiler records (__FILE__, debug information), and no __DATE__ or __TIME__.
# The build folder is mapped last, so that it wins over the source folder that contains it.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-ffile-prefix-map=a=b LUMVARK_HAS_FILE_PREFIX_MAP)
if(LUMVARK_HAS_FILE_PREFIX_MAP)
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                        -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endif()
add_compile_options(-Wdate-time)
