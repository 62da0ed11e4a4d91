# Every dependency comes from Debian's packages (see scripts/setup).
find_package(ZLIB REQUIRED)
find_package(CLI11 CONFIG QUIET)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
# Hash tables of the indexes that merging, verification and the scene reader build.
find_package(absl REQUIRED)

# lib3ds 1.3 ships neither a CMake file nor a pkg-config file.
find_path(LIB3DS_INCLUDE_DIR lib3ds/file.h REQUIRED)
find_library(LIB3DS_LIBRARY NAMES 3ds REQUIRED)
add_library(ardunel_lib3ds INTERFACE)
target_include_directories(ardunel_lib3ds SYSTEM INTERFACE ${LIB3DS_INCLUDE_DIR})
target_link_libraries(ardunel_lib3ds INTERFACE ${LIB3DS_LIBRARY})

# assimp reads glTF, OBJ, FBX and COLLADA models; Debian ships its pkg-config file.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)
add_library(ardunel_assimp INTERFACE)
target_link_libraries(ardunel_assimp INTERFACE PkgConfig::ASSIMP)

find_path(MSPACK_INCLUDE_DIR mspack.h REQUIRED)
find_library(MSPACK_LIBRARY NAMES mspack REQUIRED)
add_library(ardunel_mspack INTERFACE)
target_include_directories(ardunel_mspack SYSTEM INTERFACE ${MSPACK_INCLUDE_DIR})
target_link_libraries(ardunel_mspack INTERFACE ${MSPACK_LIBRARY})

find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(ardunel_simpleini INTERFACE)
target_include_directories(ardunel_simpleini SYSTEM INTERFACE ${SIMPLEINI_INCLUDE_DIR})
# The settings file is plain bytes; no wide-character build of the library is wanted.
target_compile_definitions(ardunel_simpleini INTERFACE SI_NO_CONVERSION)

find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp REQUIRED)
add_library(ardunel_cli11 INTERFACE)
target_include_directories(ardunel_cli11 SYSTEM INTERFACE ${CLI11_INCLUDE_DIR})

# The desktop program: widgets only (no QML), and Qt Test for its tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

# True-colour textures: stb_image decodes PNG, TGA, JPEG and BMP (Debian builds its
# implementation into libstb), libimagequant reduces them to a palette.
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(STB_LIBRARY NAMES stb REQUIRED)
add_library(ardunel_stb INTERFACE)
target_include_directories(ardunel_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
target_link_libraries(ardunel_stb INTERFACE ${STB_LIBRARY})

find_path(IMAGEQUANT_INCLUDE_DIR libimagequant.h REQUIRED)
find_library(IMAGEQUANT_LIBRARY NAMES imagequant REQUIRED)
add_library(ardunel_imagequant INTERFACE)
target_include_directories(ardunel_imagequant SYSTEM INTERFACE ${IMAGEQUANT_INCLUDE_DIR})
target_link_libraries(ardunel_imagequant INTERFACE ${IMAGEQUANT_LIBRARY})
